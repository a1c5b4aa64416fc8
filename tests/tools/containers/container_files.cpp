/*
 * Test helpers that drive the container code end to end and supply expected results. Output goes
 * through the library's coded or PCM sinks, written in fixed pieces and always closed with Finish;
 * input comes back through ByteSource and OpenInput, where every sample read before a CliError is
 * kept along with its message. ThroughFifo makes a writer see a pipe, with a reader thread
 * collecting the bytes. The Library* functions code the same samples straight through the engine's
 * frame calls on one encoder and one decoder state, giving the reference the files are compared
 * with, and SnrDb measures how close two signals are.
 */
#include "container_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "common/cli_error.h"
#include "containers/coded_sink.h"
#include "streams/byte_source.h"
#include "streams/output_target.h"
#include "zelt_voice_engine.h"

namespace zvoice::test {

ScratchDir::ScratchDir() {
  // mkdtemp replaces the trailing XXXXXX in place, but only inside an existing directory, so the
  // base is created first.
  std::string pattern = (std::filesystem::path(SCRATCH_BASE_DIR) / "XXXXXX").string();
  std::filesystem::create_directories(SCRATCH_BASE_DIR);
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code overload keeps removal failures from throwing out of the destructor.
  std::filesystem::remove_all(dir_, ignored);
}

std::vector<int16_t> TestSignal(size_t samples, uint32_t seed) {
  std::vector<int16_t> pcm(samples);
  uint32_t state = seed;
  for (size_t i = 0; i < samples; ++i) {
    // A linear congruential step; the same seed always gives the same signal.
    state = state * 1664525u + 1013904223u;
    const double t = static_cast<double>(i) / 8000.0;
    // The first tone rises from 300 Hz at 200 Hz per second of t; the noise is the state's top 16
    // bits as int16_t divided by 64, within ±512. The sum stays within 6000 + 3000 + 512 = 9512,
    // so the cast cannot wrap.
    const double v = 6000.0 * std::sin(2 * M_PI * (300.0 + 200.0 * t) * t) +
                     3000.0 * std::sin(2 * M_PI * 1170.0 * t) +
                     static_cast<double>(static_cast<int16_t>(state >> 16)) / 64.0;
    pcm[i] = static_cast<int16_t>(std::lround(v));
  }
  return pcm;
}

void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

void WriteInPieces(PcmSink &sink, const std::vector<int16_t> &pcm, size_t piece) {
  // The last piece is shorter: 1000 samples in pieces of 333 go out as 333, 333, 333 and 1.
  for (size_t at = 0; at < pcm.size(); at += piece) {
    sink.Write(std::span<const int16_t>(pcm).subspan(at, std::min(piece, pcm.size() - at)));
  }
  // Finish runs only after the last Write.
  sink.Finish();
}

}  // namespace

void WriteCoded(const std::string &path, OutputType type, const Codec &codec,
                const std::vector<int16_t> &pcm, int frame_samples, size_t piece) {
  auto sink = OpenCodedSink(std::make_unique<OutputTarget>(path, std::span<const FileIdentity>()),
                            type, codec, frame_samples);
  WriteInPieces(*sink, pcm, piece);
}

void WritePcm(const std::string &path, OutputType type, PcmFormat format,
              const std::vector<int16_t> &pcm) {
  auto sink = OpenPcmFileSink(std::make_unique<OutputTarget>(path, std::span<const FileIdentity>()),
                              type, format);
  // Pieces of 1000 frames are a whole number of frames for any channel count, so no frame is split
  // between calls.
  WriteInPieces(*sink, pcm, 1000 * static_cast<size_t>(format.channels));
}

ReadResult ReadInput(const std::string &path, const InputOptions &options) {
  ReadResult result;
  try {
    ByteSource bytes(path);
    const auto source = OpenInput(bytes, options);
    // Format, declared length and description are taken before reading, so they are kept even when
    // reading fails later.
    result.format = source->format();
    result.declared_frames = source->declared_frames();
    result.description = source->Describe();
    // An odd block size, so that reads do not line up with the decoder's.
    std::vector<int16_t> block(777 * static_cast<size_t>(result.format.channels));
    // Read returns 0 at the end of the data; a CliError thrown partway leaves the earlier samples
    // in result.
    while (const size_t got = source->Read(block)) {
      result.samples.insert(result.samples.end(), block.begin(),
                            block.begin() + static_cast<std::ptrdiff_t>(got));
    }
  } catch (const CliError &e) {
    result.error = e.what();
  }
  return result;
}

std::vector<uint8_t> ThroughFifo(const ScratchDir &dir,
                                 const std::function<void(const std::string &)> &write) {
  const std::string fifo = dir.Path("fifo");
  // Clears a FIFO left by an earlier call in the same directory, since mkfifo fails if the name
  // exists.
  std::filesystem::remove(fifo);
  if (mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  std::vector<uint8_t> received;
  // Opening a FIFO blocks until the other end opens, so reading runs on its own thread while write
  // opens the writing end.
  std::thread reader([&] { received = ReadBytes(fifo); });
  try {
    write(fifo);
  } catch (...) {
    // Joining before rethrowing is required: destroying a joinable std::thread calls
    // std::terminate.
    reader.join();
    throw;
  }
  reader.join();
  return received;
}

std::vector<int16_t> LibraryFrameRoundTrip(const Codec &codec, const std::vector<int16_t> &pcm,
                                           size_t frame_samples, size_t keep) {
  ZT_VOICE_STATE enc;
  ZT_VOICE_STATE dec;
  ZT_VOICE_EncReset(&enc, codec.type);
  ZT_VOICE_DecReset(&dec, codec.type);
  std::vector<int16_t> out;
  for (size_t at = 0; at < pcm.size(); at += frame_samples) {
    // Each frame is zero-filled, so a short last frame is padded with silence.
    std::array<int16_t, ZT_VOICE_MAX_SAMPLES> in{};
    std::copy_n(pcm.begin() + static_cast<std::ptrdiff_t>(at),
                std::min(frame_samples, pcm.size() - at), in.begin());
    std::array<uint8_t, ZT_VOICE_MAX_FRAME_BYTES> frame{};
    std::array<int16_t, ZT_VOICE_MAX_SAMPLES> decoded{};
    int16_t count = 0;
    if (ZT_VOICE_EncodeFrame(&enc, in.data(), frame.data(), static_cast<int>(frame_samples),
                             codec.type) != ZT_SUCCESS ||
        ZT_VOICE_DecodeFrame(&dec, frame.data(), decoded.data(), codec.type, &count) !=
            ZT_SUCCESS) {
      throw std::runtime_error("library round trip failed");
    }
    // The decoder's count decides how many samples a frame yields.
    out.insert(out.end(), decoded.begin(), decoded.begin() + count);
  }
  // Cutting to `keep` removes the padded tail of the last frame.
  out.resize(keep);
  return out;
}

std::vector<uint8_t> LibraryCodes(const Codec &codec, const std::vector<int16_t> &pcm) {
  ZT_VOICE_STATE enc;
  ZT_VOICE_EncReset(&enc, codec.type);
  std::vector<uint8_t> codes;
  constexpr size_t kFrame = ZT_VOICE_BLOCK_SAMPLES;
  for (size_t at = 0; at < pcm.size(); at += kFrame) {
    std::array<int16_t, kFrame> in{};
    std::copy_n(pcm.begin() + static_cast<std::ptrdiff_t>(at), std::min(kFrame, pcm.size() - at),
                in.begin());
    std::array<uint8_t, ZT_VOICE_MAX_FRAME_BYTES> frame{};
    ZT_VOICE_EncodeFrame(&enc, in.data(), frame.data(), kFrame, codec.type);
    // The payload starts at byte 4 and is twice byte 2 long, the same layout the .zvf frames in
    // the tests use.
    codes.insert(codes.end(), frame.begin() + 4, frame.begin() + 4 + 2 * frame[2]);
  }
  return codes;
}

std::vector<int16_t> LibraryImaRoundTrip(const std::vector<int16_t> &pcm, size_t block_samples) {
  ZT_VOICE_STATE enc;
  ZT_VOICE_STATE dec;
  ZT_VOICE_EncReset(&enc, ZT_VOICE_ADPCM_LEAD);
  ZT_VOICE_DecReset(&dec, ZT_VOICE_ADPCM_LEAD);
  std::vector<int16_t> out;
  // Encoder frames as they are: each type-3 frame carries the encoder's own
  // state, which the decoder reaches too.
  const auto code = [&](const int16_t *in, size_t n, int type) {
    std::array<uint8_t, ZT_VOICE_MAX_FRAME_BYTES> frame{};
    std::array<int16_t, ZT_VOICE_MAX_SAMPLES> decoded{};
    int16_t count = 0;
    ZT_VOICE_EncodeFrame(&enc, in, frame.data(), static_cast<int>(n), type);
    ZT_VOICE_DecodeFrame(&dec, frame.data(), decoded.data(), type, &count);
    out.insert(out.end(), decoded.begin(), decoded.begin() + count);
  };
  for (size_t at = 0; at < pcm.size(); at += block_samples) {
    // The block is zero-filled, so a short last block is padded with silence.
    std::vector<int16_t> block(block_samples, 0);
    std::copy_n(pcm.begin() + static_cast<std::ptrdiff_t>(at),
                std::min(block_samples, pcm.size() - at), block.begin());
    // A short last block ends after the word of codes that holds its last sample.
    size_t n = std::min(block_samples, pcm.size() - at);
    // Rounds n up to 1 plus a multiple of 8: n = 505 stays 505, n = 10 becomes 1 + 16 = 17.
    n = 1 + (n - 1 + 7) / 8 * 8;
    // The first frame, of the lead type, takes up to ZT_VOICE_MAX_SAMPLES; the rest of the block
    // goes in type-3 frames of up to 480.
    const size_t lead = std::min<size_t>(n, ZT_VOICE_MAX_SAMPLES);
    code(block.data(), lead, ZT_VOICE_ADPCM_LEAD);
    for (size_t k = lead; k < n; k += 480) code(block.data() + k, std::min<size_t>(480, n - k), 3);
  }
  // Cutting to pcm.size() drops the samples decoded from padding.
  out.resize(pcm.size());
  return out;
}

double SnrDb(const std::vector<int16_t> &reference, const std::vector<int16_t> &test) {
  double signal = 0;
  double noise = 0;
  const size_t n = std::min(reference.size(), test.size());
  for (size_t i = 0; i < n; ++i) {
    const double r = reference[i];
    signal += r * r;
    noise += (r - test[i]) * (r - test[i]);
  }
  // Identical signals would divide by zero, so they report a fixed 200 dB.
  if (noise == 0) return 200.0;
  return 10.0 * std::log10(signal / noise);
}

}  // namespace zvoice::test
