// Damaged and unusual input: one line that names the file and what is wrong
// and where, after every sample before the damage; never a crash. And the
// unusual but valid: chunks to step over, odd sizes, chunks after the data.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "container_files.h"
#include "containers/au_header.h"
#include "containers/ima_block.h"
#include "containers/wav_header.h"
#include "containers/zvf_stream.h"

namespace zvoice::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low 16 bits of v little-endian at byte `at`, as WAV fields are laid out.
void Set16(Bytes &b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Low half first, so the four bytes come out little-endian.
void Set32(Bytes &b, size_t at, uint32_t v) {
  Set16(b, at, v & 0xFFFF);
  Set16(b, at + 2, v >> 16);
}
// Truncates to `size` bytes to simulate a file that ends early.
Bytes Cut(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

// A-law WAV of 1000 samples: fmt body at 20 (channels 22, rate 24, block
// align 32, bits 34), fact count at 46, data size at 54, data at 58.
Bytes ALawWav(uint16_t channels = 1) {
  const Codec &codec = FindCodec("g711a");
  Bytes codes = LibraryCodes(codec, TestSignal(1000));
  // LibraryCodes pads to whole 80-sample frames: 1000 samples give 13 frames, or 1040 codes, so
  // the last 40 are dropped.
  codes.resize(1000);
  Bytes file = SerializeWavHeader({0x0006, channels, 8000, 8000, channels, 8, 0},
                                  WavSizes{1000, channels ? 1000u / channels : 1000u});
  file.insert(file.end(), codes.begin(), codes.end());
  return file;
}

// IMA ADPCM WAV of three 256-byte blocks (1515 samples): block align at 32,
// bits 34, wSamplesPerBlock 38, fact count 48, data size 56, data at 60.
Bytes ImaWav() {
  const std::vector<int16_t> pcm = TestSignal(3 * 505);
  ImaBlockEncoder encoder;
  Bytes data;
  // Each 505-sample slice becomes one 256-byte block, 768 bytes for the three.
  for (size_t at = 0; at < pcm.size(); at += 505) {
    encoder.Encode(std::span<const int16_t>(pcm).subspan(at, 505), data);
  }
  // 4055 equals 8000 × 256 / 505 rounded down; block align 256 and 505 samples per block match the
  // encoder's blocks.
  Bytes file = SerializeWavHeader({0x0011, 1, 8000, 4055, 256, 4, 505},
                                  WavSizes{static_cast<uint32_t>(data.size()), 1515});
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// G.726 32 kbit/s WAV of 800 samples (400 bytes).
Bytes G726Wav() {
  // 800 samples is a multiple of 80, so no padding codes follow; at 4 bits they fill 400 bytes.
  const Bytes codes = LibraryCodes(G726Codec(4, true), TestSignal(800));
  Bytes file = SerializeWavHeader({0x0045, 1, 8000, 4000, 1, 4, 0}, WavSizes{400, 800});
  file.insert(file.end(), codes.begin(), codes.end());
  return file;
}

// AU of 1000 A-law samples, or G.726 at 32 kbit/s (800 samples).
Bytes Au(uint32_t encoding = kAuALaw, uint32_t channels = 1) {
  const bool g726 = encoding == kAuG726_32;
  Bytes codes = g726 ? LibraryCodes(G726Codec(4, false), TestSignal(800))
                     : LibraryCodes(FindCodec("g711a"), TestSignal(1000));
  // 800 G.726 samples fill 400 bytes; 1000 A-law samples need trimming from 1040 as in ALawWav.
  codes.resize(g726 ? 400 : 1000);
  Bytes file = SerializeAuHeader(
      {kAuWrittenDataOffset, static_cast<uint32_t>(codes.size()), encoding, 8000, channels});
  file.insert(file.end(), codes.begin(), codes.end());
  return file;
}

// A .zvf of 800 A-law samples in five frames of 160 (164 bytes each).
Bytes Zvf() {
  const Codec &codec = FindCodec("g711a");
  const auto header = SerializeZvfHeader({&codec, 160, 800});
  Bytes file(header.begin(), header.end());
  const Bytes codes = LibraryCodes(codec, TestSignal(800));
  for (size_t frame = 0; frame < 5; ++frame) {
    // A 4-byte frame header whose third byte is half the payload length: 80 for the 160 code
    // bytes, giving 164 bytes per frame after the 20-byte file header.
    file.insert(file.end(), {0x00, 0x01, 80, 0x00});
    file.insert(file.end(), codes.begin() + static_cast<std::ptrdiff_t>(160 * frame),
                codes.begin() + static_cast<std::ptrdiff_t>(160 * (frame + 1)));
  }
  return file;
}

struct InputCase {
  const char *name;
  std::function<Bytes()> bytes;
  const char *message;  // part of the failure; "" for input that reads cleanly
  size_t samples;       // delivered before the failure, or in all
  // When set, the file is read as headerless data of this codec.
  const char *raw_codec = nullptr;
};

// Offsets inside these cases follow the layouts given above ALawWav, ImaWav and Zvf.
const InputCase kCases[] = {
    // Truncated headers.
    {"RiffOnly", [] { return Cut(ALawWav(), 10); }, "shorter than a RIFF header", 0},
    {"InsideFmt", [] { return Cut(ALawWav(), 30); },
     "chunk 'fmt ' at byte 12: its 18 bytes run past the end of the file (30 bytes)", 0},
    {"InsideFactHeader", [] { return Cut(ALawWav(), 42); }, "inside the chunk header at byte 38",
     0},
    {"InsideDataHeader", [] { return Cut(ALawWav(), 55); }, "inside the chunk header at byte 50",
     0},
    {"AuHeader", [] { return Cut(Au(), 10); }, "truncated AU header: 10 bytes", 0},
    {"ZvfHeader", [] { return Cut(Zvf(), 10); }, "truncated stream file: 10 bytes", 0},
    // Sizes larger than the file.
    {"ChunkPastEnd",
     [] {
       Bytes b = ALawWav();
       const Bytes list{'L', 'I', 'S', 'T', 0x40, 0x42, 0x0F, 0x00, 1, 2, 3, 4};
       // A LIST chunk declaring 0x000F4240 = 1000000 bytes goes in at byte 38, just before the
       // fact chunk.
       b.insert(b.begin() + 38, list.begin(), list.end());
       return b;
     },
     "chunk 'LIST' at byte 38: its 1000000 bytes run past the end of the file", 0},
    {"DataPastEnd",
     [] {
       Bytes b = ALawWav();
       // Data size 5000 against 1000 bytes present: the 1000 are still delivered before the error.
       Set32(b, 54, 5000);
       return b;
     },
     "the data at byte 58 declares 5000 bytes; the file ends after 1000", 1000},
    {"AuDataPastEnd",
     [] {
       Bytes b = Au();
       // The AU data size at bytes 8 to 11 changes from 0x000003E8 (1000) to 0x010003E8 =
       // 16778216.
       b[8] = 0x01;  // big-endian: 0x010003E8
       return b;
     },
     "declares 16778216 bytes; the file ends after 1000", 1000},
    {"AuOffsetPastEnd",
     [] {
       Bytes b = Au();
       // The data offset at bytes 4 to 7 changes from 32 to 0x10000020 = 268435488.
       b[4] = 0x10;
       return b;
     },
     "AU data offset 268435488 lies past the end of the file", 0},
    {"AuOffsetInsideHeader",
     [] {
       Bytes b = Au();
       // Offset 12 points inside the 24-byte header.
       b[7] = 12;
       return b;
     },
     "AU data offset 12 lies inside the 24-byte header", 0},
    // fact counts beyond the data.
    {"FactBeyondBlocks",
     [] {
       Bytes b = ImaWav();
       // Three 256-byte blocks hold 3 × 505 = 1515 samples, one fewer than the fact count claims.
       Set32(b, 48, 1516);
       return b;
     },
     "the fact chunk's 1516 samples exceed the 1515 that the data's 768 bytes hold", 0},
    {"FactBeyondPipedData",
     [] {
       Bytes b = ALawWav();
       Set32(b, 46, 5000);
       // With the data size unknown, the reader takes the data to the end of the file, delivers
       // its 1000 samples and then reports the larger fact count.
       Set32(b, 54, kWavUnknownSize);
       return b;
     },
     "the header declares 5000 samples, the data holds 1000", 1000},
    // Fields that contradict the tag.
    {"ImaBlockZero",
     [] {
       Bytes b = ImaWav();
       Set16(b, 32, 0);
       return b;
     },
     "block size (nBlockAlign) 0", 0},
    {"ImaBlockNotWords",
     [] {
       Bytes b = ImaWav();
       // 258 differs from the 256-byte blocks the data was written in.
       Set16(b, 32, 258);
       return b;
     },
     "block size (nBlockAlign) 258", 0},
    {"ImaSamplesPerBlock",
     [] {
       Bytes b = ImaWav();
       // Each 256-byte block holds 1 header sample plus 252 bytes × 2 codes = 505 samples, not
       // 500.
       Set16(b, 38, 500);
       return b;
     },
     "wSamplesPerBlock 500 does not match blocks of 256 bytes, which hold 505", 0},
    {"ALawBits",
     [] {
       Bytes b = ALawWav();
       // A-law codes are 8 bits, so 16 contradicts tag 6.
       Set16(b, 34, 16);
       return b;
     },
     "A-law WAV: wBitsPerSample 16 does not match the format tag (8)", 0},
    {"ImaBits",
     [] {
       Bytes b = ImaWav();
       Set16(b, 34, 3);
       return b;
     },
     "wBitsPerSample 3 does not match the format tag (4)", 0},
    {"G726Bits",
     [] {
       Bytes b = G726Wav();
       // G.726 widths run from 2 to 5 bits, so 8 is refused.
       Set16(b, 34, 8);
       return b;
     },
     "wBitsPerSample 8 does not match the format tag (2 to 5)", 0},
    {"RateZero",
     [] {
       Bytes b = ALawWav();
       Set32(b, 24, 0);
       return b;
     },
     "sample rate 0 Hz is out of range", 0},
    // Channel counts.
    {"ALawNoChannels", [] { return ALawWav(0); }, "A-law WAV: 0 channels; zvoice reads 1 to 1024",
     0},
    {"AuTooManyChannels", [] { return Au(kAuALaw, 0x5A564653); },
     "AU encoding 27: 1515603539 channels; zvoice reads 1 to 1024", 0},
    {"ImaStereo",
     [] {
       Bytes b = ImaWav();
       // IMA ADPCM is accepted with one channel only, so two channels are refused even though the
       // data is unchanged.
       Set16(b, 22, 2);
       return b;
     },
     "2 channels; zvoice reads IMA ADPCM WAV files of one channel only", 0},
    {"G726Stereo",
     [] {
       Bytes b = G726Wav();
       Set16(b, 22, 2);
       return b;
     },
     "2 channels; zvoice reads G.726 WAV files of one channel only", 0},
    {"AuG726Stereo", [] { return Au(kAuG726_32, 2); },
     "2 channels; zvoice reads G.726 AU files of one channel only", 0},
    // No data.
    {"WavNoData",
     [] {
       // Only the 58 header bytes remain, with the fact count and data size both zero.
       Bytes b = Cut(ALawWav(), 58);
       Set32(b, 46, 0);
       Set32(b, 54, 0);
       return b;
     },
     "no audio data", 0},
    {"AuNoData", [] { return Cut(Au(), 32); }, "no audio data", 0},
    // A truncated last block or frame: everything before it, then the line.
    {"ImaLastBlockCut", [] { return Cut(ImaWav(), 60 + 2 * 256 + 130); },
     "block 2 at byte 572: truncated: 130 of 256 bytes", 2 * 505},
    {"StereoLastFrameCut",
     [] {
       // Stereo data of 999 bytes holds 499 whole frames (998 samples) and one stray byte; the
       // unknown sizes make the reader run into it.
       Bytes b = Cut(ALawWav(2), 58 + 999);
       Set32(b, 54, kWavUnknownSize);
       Set32(b, 46, kWavUnknownSize);
       return b;
     },
     "byte 1057: the data ends inside a frame of 2 channels", 998},
    {"ZvfFrameCut", [] { return Cut(Zvf(), 20 + 3 * 164 + 50); },
     "frame 3 at byte 512: truncated: the frame needs 164 bytes, the file has 50 left", 480},
    {"ZvfFrameMissing", [] { return Cut(Zvf(), 20 + 4 * 164); },
     "frame 4 at byte 676: missing: the file ends after 4 of 5 frames", 640},
    {"ZvfFrameRefused",
     [] {
       Bytes b = Zvf();
       // Byte 2 of frame 3's header, at offset 514, is changed from 80 to 41.
       b[20 + 3 * 164 + 2] = 41;  // 82 samples: not whole 80-sample blocks
       return b;
     },
     "frame 3 at byte 512: ZT_ERR_VOICE_DEC_LENGTH", 480},
    {"ZvfBytesAfter",
     [] {
       Bytes b = Zvf();
       // One byte follows the five frames, which end at 20 + 5 × 164 = 840.
       b.push_back(0);
       return b;
     },
     "byte 840: 1 bytes after the last frame", 800},
    // --raw given a container.
    {"RawGivenWav", [] { return ALawWav(); }, "a WAV (RIFF) file, not headerless data", 0, "g711a"},
    {"RawGivenAu", [] { return Au(); }, "an AU file, not headerless data", 0, "g711u"},
    // Valid: an odd-sized chunk with its pad byte to step over, a chunk
    // after the data, the data chunk's pad byte, a G.711 stereo WAV.
    {"OddChunkStepped",
     [] {
       Bytes b = ALawWav();
       // A 3-byte LIST body plus its pad byte, inserted before the fact chunk.
       const Bytes list{'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
       b.insert(b.begin() + 38, list.begin(), list.end());
       // The RIFF size is updated to the file length minus 8, so only the odd chunk and its pad
       // remain unusual.
       Set32(b, 4, static_cast<uint32_t>(b.size() - 8));
       return b;
     },
     "", 1000},
    {"ChunkAfterData",
     [] {
       // 999 data bytes is odd, so the pad byte 0 at the start of tail sits before the LIST chunk
       // that follows the data.
       Bytes b = Cut(ALawWav(), 58 + 999);
       Set32(b, 46, 999);
       Set32(b, 54, 999);
       const Bytes tail{0, 'L', 'I', 'S', 'T', 2, 0, 0, 0, 'x', 'y'};
       b.insert(b.end(), tail.begin(), tail.end());
       return b;
     },
     "", 999},
    {"G726Tag0x64",
     [] {
       Bytes b = G726Wav();
       // Tag 0x0064 in place of 0x0045 is still read as G.726, all 800 samples.
       Set16(b, 20, 0x0064);
       return b;
     },
     "", 800},
    {"RawOddBytes", [] { return Bytes(1001, 0xD5); }, "", 1001, "g711a"},
    {"RawG726Trailing", [] { return Bytes(11, 0x00); }, "", 29, "g726-24"},
};

class BadInput : public ::testing::TestWithParam<InputCase> {};

// Every case reads the file from a fresh scratch directory, so nothing carries over between cases.
TEST_P(BadInput, OneLineAfterTheSamplesBefore) {
  const InputCase &c = GetParam();
  ScratchDir dir;
  const std::string path = dir.Path("input");
  WriteBytes(path, c.bytes());
  InputOptions options;
  if (c.raw_codec) options.raw_codec = &FindCodec(c.raw_codec);
  const ReadResult read = ReadInput(path, options);
  // An empty message marks input that must read without error.
  if (*c.message == '\0') {
    EXPECT_EQ(read.error, "");
  } else {
    // rfind with position 0 tests only for a prefix: the error must begin with the path and ": ".
    EXPECT_EQ(read.error.rfind(path + ": ", 0), 0u) << read.error;
    EXPECT_NE(read.error.find(c.message), std::string::npos) << read.error;
    EXPECT_EQ(read.error.find('\n'), std::string::npos) << read.error;
  }
  // The sample count is checked for clean and failing input alike, so samples before the damage
  // must still be delivered.
  EXPECT_EQ(read.samples.size(), c.samples) << read.error;
}

// Each case is named after its `name` field in test output.
INSTANTIATE_TEST_SUITE_P(Files, BadInput, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zvoice::test
