#include "rtp/extractor.h"

#include <algorithm>
#include <cstdio>

#include "rtp/stream_report.h"

namespace zvoice::rtp {
namespace {

// Samples written at once, 32 KB: one write per packet would cost more than
// the decoding.
constexpr size_t kBlockSamples = 16384;

}  // namespace

std::string SafeName(const std::string &text) {
  std::string name;
  for (char c : text) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
    name += safe ? c : '_';
    if (name.size() == 48) break;
  }
  return name.empty() ? "_" : name;
}

struct Extractor::Output {
  std::string file;
  std::unique_ptr<PcmSink> sink;
  int rate = 8000;
  // One decoder for a stream; left and right for a call.
  std::unique_ptr<StreamDecoder> left;
  std::unique_ptr<StreamDecoder> right;
  std::vector<const StreamInfo *> streams;
  std::vector<StreamDecoder *> decoder_of;  // parallel to streams
  uint64_t frames = 0;
  std::vector<int16_t> pending;  // a call's interleaved samples not yet written
};

Extractor::Extractor(ExtractSelection selection, SinkOpener opener, size_t most_open, size_t skip)
    : selection_(std::move(selection)),
      opener_(std::move(opener)),
      most_open_(std::max<size_t>(most_open, 1)),
      skip_(skip) {}

Extractor::~Extractor() = default;

bool Extractor::Selected(const StreamInfo &s) const {
  if (selection_.stream && s.index != *selection_.stream) return false;
  if (selection_.ssrc && s.ssrc != *selection_.ssrc) return false;
  if (selection_.call && (s.call == nullptr || s.call->call_id != *selection_.call)) return false;
  return true;
}

void Extractor::OnStream(const StreamInfo &s) {
  if (!Selected(s)) return;
  if (!s.decodable()) {
    skipped_.emplace_back(s.index, s.undecodable_reason());
    return;
  }
  const size_t index = static_cast<size_t>(s.index);
  if (by_stream_.size() <= index) by_stream_.resize(index + 1, nullptr);
  Output *output = nullptr;
  const bool as_call = selection_.calls && s.call != nullptr;
  if (as_call) {
    const size_t call = static_cast<size_t>(s.call->index);
    if (by_call_.size() <= call) by_call_.resize(call + 1, nullptr);
    output = by_call_[call];
  }
  if (output == nullptr) {
    // A new output: this scan's, or one for a later scan.
    const size_t ordinal = found_++;
    if (ordinal < skip_ || ordinal >= skip_ + most_open_) {
      if (ordinal >= skip_ + most_open_) ++deferred_;
      if (as_call) {  // the call's later streams belong to that other scan too
        outputs_.push_back(std::make_unique<Output>());
        by_call_[static_cast<size_t>(s.call->index)] = outputs_.back().get();
      }
      return;
    }
    auto made = std::make_unique<Output>();
    made->rate = s.format.clock_rate;
    if (as_call) {
      made->file =
          "call-" + std::to_string(s.call->index) + "-" + SafeName(s.call->call_id) + ".wav";
      made->left = std::make_unique<StreamDecoder>(made->rate, s.first_us);
      made->right = std::make_unique<StreamDecoder>(made->rate, s.first_us);
    } else {
      char ssrc[16];
      std::snprintf(ssrc, sizeof ssrc, "%08X", s.ssrc);
      made->file = "stream-" + std::to_string(s.index) +
                   (s.call != nullptr ? "-call-" + SafeName(s.call->call_id) : std::string()) +
                   "-" + ssrc + ".wav";
      made->left = std::make_unique<StreamDecoder>(made->rate, s.first_us, /*eager=*/true);
    }
    try {
      made->sink = opener_(made->file, PcmFormat{made->rate, as_call ? 2 : 1});
    } catch (const std::exception &) {
      // Out of descriptors or of the program's room for temporary files:
      // this output and the ones after it go to a later scan, which starts
      // with it. With nothing open, the failure is real.
      if (open_ == 0) throw;
      most_open_ = ordinal - skip_;
      ++deferred_;
      if (as_call) {
        outputs_.push_back(std::make_unique<Output>());
        by_call_[static_cast<size_t>(s.call->index)] = outputs_.back().get();
      }
      return;
    }
    ++open_;
    outputs_.push_back(std::move(made));
    output = outputs_.back().get();
    if (as_call) by_call_[static_cast<size_t>(s.call->index)] = output;
  }
  if (!output->sink) return;  // a call left for another scan
  by_stream_[index] = output;
  output->streams.push_back(&s);
  output->decoder_of.push_back(as_call && !s.from_caller ? output->right.get()
                                                         : output->left.get());
}

void Extractor::OnPacket(const StreamInfo &s, const RtpPacket &packet, const PayloadFormat &format,
                         int64_t arrival_us, StreamStatistics::Arrival) {
  const size_t index = static_cast<size_t>(s.index);
  if (index >= by_stream_.size() || by_stream_[index] == nullptr) return;
  Output &output = *by_stream_[index];
  for (size_t i = 0; i < output.streams.size(); ++i) {
    if (output.streams[i] == &s) output.decoder_of[i]->Add(packet, format, arrival_us);
  }
  if (output.right) {  // both sides move on with the capture's clock
    output.left->Advance(arrival_us);
    output.right->Advance(arrival_us);
  }
  Drain(output, false);
}

void Extractor::Drain(Output &output, bool final) {
  if (!output.right) {
    // A stream's samples go out straight from its decoder, in blocks.
    const auto ready = output.left->ready();
    if (ready.empty() || (!final && ready.size() < kBlockSamples)) return;
    output.sink->Write(ready);
    output.frames += ready.size();
    output.left->Consume(ready.size());
    return;
  }
  StreamDecoder &l = *output.left;
  StreamDecoder &r = *output.right;
  // A side that has nothing to say follows the other with silence, so the
  // other's audio does not pile up.
  const size_t lead = static_cast<size_t>(output.rate) * 2;
  if (final) {
    l.Finish();
    r.Finish();
  } else if (l.ready().size() > r.ready().size() + lead) {
    r.PadTo(r.position() + (l.ready().size() - r.ready().size()) - lead / 2);
  } else if (r.ready().size() > l.ready().size() + lead) {
    l.PadTo(l.position() + (r.ready().size() - l.ready().size()) - lead / 2);
  }
  // At the end the shorter side is completed with silence.
  const auto left = l.ready();
  const auto right = r.ready();
  const size_t frames =
      final ? std::max(left.size(), right.size()) : std::min(left.size(), right.size());
  const size_t at = output.pending.size();
  output.pending.resize(at + frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    output.pending[at + 2 * i] = i < left.size() ? left[i] : int16_t{0};
    output.pending[at + 2 * i + 1] = i < right.size() ? right[i] : int16_t{0};
  }
  output.frames += frames;
  l.Consume(std::min(frames, left.size()));
  r.Consume(std::min(frames, right.size()));
  Write(output, final);
}

void Extractor::Write(Output &output, bool final) {
  if (output.pending.empty() || (!final && output.pending.size() < kBlockSamples)) return;
  output.sink->Write(output.pending);
  output.pending.clear();
}

void Extractor::Finish() {
  for (auto &output : outputs_) {
    if (!output->sink) continue;
    if (output->right) {
      Drain(*output, true);
    } else {
      output->left->Finish();
      Drain(*output, true);
    }
    output->sink->Finish();
    files_.push_back(
        ExtractedFile{output->file, output->right ? 2 : 1, output->rate, output->frames});
    for (size_t i = 0; i < output->streams.size(); ++i) {
      const StreamInfo &s = *output->streams[i];
      const StreamStatistics &st = s.statistics;
      ExtractedStream row;
      row.index = s.index;
      row.file = output->file;
      row.lost = static_cast<uint64_t>(std::max<int64_t>(0, st.lost()));
      row.reordered = st.reordered();
      row.duplicated = st.duplicates();
      // A call's side may hold several streams; each is credited its decoder's total.
      row.concealed_ms =
          static_cast<double>(output->decoder_of[i]->concealed_samples()) * 1000.0 / output->rate;
      streams_.push_back(row);
    }
    output->sink.reset();
  }
  std::sort(streams_.begin(), streams_.end(),
            [](const ExtractedStream &a, const ExtractedStream &b) { return a.index < b.index; });
}

}  // namespace zvoice::rtp
