#include "rtp/stream_decoder.h"

#include <algorithm>
#include <iterator>

#include "rtp/stream_statistics.h"

namespace zvoice::rtp {
namespace {

// More waiting packets than this are played at once whatever their age, so
// that memory stays bounded on any input.
constexpr size_t kMostWaiting = 4096;

}  // namespace

StreamDecoder::StreamDecoder(int rate, int64_t origin_us, bool eager)
    : rate_(rate), origin_us_(origin_us), eager_(eager), concealer_(rate) {}

void StreamDecoder::Add(const RtpPacket &packet, const PayloadFormat &format, int64_t arrival_us) {
  if (ssrc_ && *ssrc_ != packet.ssrc) {
    PlayAll();  // a new source: a new segment with its own sequence numbers
    any_ = false;
    played_ = -1;
    segment_ = false;
  }
  Advance(arrival_us);  // what waited long enough plays before this packet counts
  ssrc_ = packet.ssrc;
  int64_t sequence = packet.sequence;
  if (any_) {
    sequence = highest_ + static_cast<int16_t>(static_cast<uint16_t>(
                              packet.sequence - static_cast<uint16_t>(highest_)));
  }
  if (!any_ || sequence > highest_) highest_ = sequence;
  any_ = true;
  if (eager_ && waiting_.empty() && played_ >= 0 && sequence == played_ + 1) {
    // The next packet with none before it waiting: played at once, from
    // the capture's own buffer.
    Play(Waiting{sequence,
                 packet.ssrc,
                 packet.timestamp,
                 arrival_us,
                 format.kind,
                 format.codec_type,
                 {}},
         packet.payload);
    return;
  }
  // Its place in the queue, found from the back: most packets come in order.
  auto at = waiting_.end();
  while (at != waiting_.begin() && std::prev(at)->sequence > sequence) --at;
  if ((played_ >= 0 && sequence <= played_) ||
      (at != waiting_.begin() && std::prev(at)->sequence == sequence)) {
    ++dropped_;  // too late to put back in order, or a duplicate
  } else {
    // Payload buffers are reused: no allocation per packet once running.
    std::vector<uint8_t> payload;
    if (!spare_.empty()) {
      payload = std::move(spare_.back());
      spare_.pop_back();
    }
    payload.assign(packet.payload.begin(), packet.payload.end());
    waiting_.insert(at, Waiting{sequence, packet.ssrc, packet.timestamp, arrival_us, format.kind,
                                format.codec_type, std::move(payload)});
  }
  Advance(arrival_us);
}

void StreamDecoder::Advance(int64_t now_us) {
  while (!waiting_.empty() && (waiting_.front().arrival_us + kReorderWindowUs <= now_us ||
                               waiting_.size() > kMostWaiting)) {
    PlayFirst();
  }
  // Once the packet before them has played, the ones that follow on need
  // not wait.
  while (eager_ && played_ >= 0 && !waiting_.empty() && waiting_.front().sequence == played_ + 1) {
    PlayFirst();
  }
}

void StreamDecoder::PlayFirst() {
  Play(waiting_.front(), waiting_.front().payload);
  Recycle(waiting_.front());
  waiting_.pop_front();
}

void StreamDecoder::PlayAll() {
  for (Waiting &packet : waiting_) {
    Play(packet, packet.payload);
    Recycle(packet);
  }
  waiting_.clear();
}

void StreamDecoder::Recycle(Waiting &packet) {
  if (spare_.size() < 64) spare_.push_back(std::move(packet.payload));
}

void StreamDecoder::Finish() {
  PlayAll();
  if (decoder_) {
    samples_.clear();
    decoder_->Flush(samples_);
    Give(samples_);
  }
  concealer_.Flush();
}

void StreamDecoder::PadTo(uint64_t position) {
  if (!waiting_.empty() || position <= position_) return;
  samples_.assign(position - position_, 0);
  Give(samples_);
}

void StreamDecoder::Give(std::vector<int16_t> &samples) {
  concealer_.Received(samples);
  position_ += samples.size();
  samples.clear();
}

void StreamDecoder::StartSegment(const Waiting &packet) {
  samples_.clear();
  if (decoder_) decoder_->Reset(samples_);
  Give(samples_);
  // Placed by arrival, after at most a minute of silence (a longer pause
  // between segments is shortened to that, so memory stays bounded).
  const double at = static_cast<double>(packet.arrival_us - origin_us_) * rate_ / 1e6;
  if (at > static_cast<double>(position_)) {
    const double most = 60.0 * rate_;
    samples_.assign(static_cast<size_t>(std::min(at - static_cast<double>(position_), most)), 0);
    Give(samples_);
  }
  next_timestamp_ = packet.timestamp;
  segment_ = true;
}

void StreamDecoder::Play(const Waiting &packet, std::span<const uint8_t> payload) {
  const bool gap = played_ >= 0 && packet.sequence > played_ + 1;
  played_ = packet.sequence;
  if (packet.kind == PayloadKind::kComfortNoise) {
    if (!payload.empty()) noise_.SetLevel(payload[0]);
    return;
  }
  if (packet.kind != PayloadKind::kAudio) return;  // events and other formats
  if (!decoder_ || decoder_type_ != packet.codec_type) {
    samples_.clear();
    if (decoder_) decoder_->Flush(samples_);
    Give(samples_);
    decoder_.emplace(packet.codec_type);
    decoder_type_ = packet.codec_type;
  }
  if (!segment_) {
    StartSegment(packet);
  } else {
    const int64_t step = static_cast<int32_t>(packet.timestamp - next_timestamp_);
    if (step < 0 || step > int64_t{60} * rate_) {
      StartSegment(packet);
    } else if (step > 0) {
      samples_.clear();
      decoder_->Flush(samples_);
      Give(samples_);
      if (gap) {
        concealer_.Lost(static_cast<size_t>(step));
        position_ += static_cast<uint64_t>(step);
      } else {
        noise_.Fill(static_cast<size_t>(step), samples_);
        Give(samples_);
      }
    }
  }
  samples_.clear();
  if (!decoder_->Decode(payload, samples_)) return;
  Give(samples_);
  next_timestamp_ = packet.timestamp + static_cast<uint32_t>(decoder_->SamplesIn(payload.size()));
}

}  // namespace zvoice::rtp
