// `zvoice rtp extract`: the audio of every decodable stream as a 16-bit WAV,
// or with `calls` each call as one stereo WAV (left: from the party that sent
// the INVITE; right: the other), both directions on the capture's clock.
// It observes a scan of the captures; outputs beyond the number that may be
// open at once are left for another scan (`skip`), so any number of streams
// works under any open-file limit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/pcm_sink.h"
#include "audio/pcm_source.h"
#include "rtp/capture_scan.h"
#include "rtp/stream_decoder.h"

namespace zvoice::rtp {

struct ExtractSelection {
  std::optional<int> stream;        // --stream N
  std::optional<uint32_t> ssrc;     // --ssrc X
  std::optional<std::string> call;  // --call CALL-ID
  bool calls = false;               // --calls: one stereo file per call
};

// Opens the sink of one output file (a name made of safe characters only).
using SinkOpener =
    std::function<std::unique_ptr<PcmSink>(const std::string &file_name, PcmFormat format)>;

// What one stream contributed, for the closing table.
struct ExtractedStream {
  int index = 0;
  std::string file;
  uint64_t lost = 0;
  uint64_t reordered = 0;
  uint64_t duplicated = 0;
  double concealed_ms = 0;
};

struct ExtractedFile {
  std::string file;
  int channels = 1;
  int rate = 8000;
  uint64_t frames = 0;
};

// A file name part from any text: letters, digits, '-' and '_' kept,
// anything else '_', at most 48 characters.
std::string SafeName(const std::string &text);

class Extractor : public StreamObserver {
 public:
  // At most `most_open` outputs are written in this scan, starting with the
  // `skip`-th output (in the order the scan finds them).
  Extractor(ExtractSelection selection, SinkOpener opener, size_t most_open, size_t skip);
  ~Extractor() override;

  void OnStream(const StreamInfo &stream) override;
  void OnPacket(const StreamInfo &stream, const RtpPacket &packet, const PayloadFormat &format,
                int64_t arrival_us, StreamStatistics::Arrival arrival) override;

  // Completes every output of this scan (also after damage in a capture).
  void Finish();

  // Outputs found but left for a later scan, and how many this scan wrote
  // (the next scan skips them too).
  size_t deferred() const { return deferred_; }
  size_t written() const { return open_; }
  const std::vector<ExtractedFile> &files() const { return files_; }
  // The streams written, in index order once Finish() has run.
  const std::vector<ExtractedStream> &streams() const { return streams_; }
  // Streams selected but not decodable: index and reason.
  const std::vector<std::pair<int, std::string>> &skipped() const { return skipped_; }

 private:
  struct Output;
  bool Selected(const StreamInfo &stream) const;
  void Drain(Output &output, bool final);
  void Write(Output &output, bool final);

  ExtractSelection selection_;
  SinkOpener opener_;
  size_t most_open_;
  size_t skip_;
  size_t found_ = 0;  // outputs found so far in this scan
  size_t open_ = 0;   // outputs this scan writes
  size_t deferred_ = 0;
  std::vector<std::unique_ptr<Output>> outputs_;
  std::vector<Output *> by_call_;    // indexed by call index
  std::vector<Output *> by_stream_;  // indexed by stream index
  std::vector<const StreamInfo *> stream_infos_;
  std::vector<ExtractedFile> files_;
  std::vector<ExtractedStream> streams_;
  std::vector<std::pair<int, std::string>> skipped_;
};

}  // namespace zvoice::rtp
