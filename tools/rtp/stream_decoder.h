// The audio of one RTP stream (or of one direction of a call) on the
// capture's clock: packets are put back in sequence order within the
// reordering window, duplicates and packets later than the window dropped,
// and each payload placed by its timestamp. A gap in sequence numbers is a
// loss and is concealed; a timestamp jump without one is silence suppression
// and is filled with comfort noise (or silence); a new SSRC, a timestamp step
// backwards or a jump of more than a minute starts a new segment, placed by
// its arrival time (after at most a minute of silence).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "concealment/loss_concealer.h"
#include "rtp/comfort_noise.h"
#include "rtp/payload_decoder.h"
#include "rtp/payload_format.h"
#include "rtp/rtp_packet.h"

namespace zvoice::rtp {

class StreamDecoder {
 public:
  // Sample 0 of the output is at capture time `origin_us`; `rate` is the
  // sample rate of the output (the payload's clock rate). An `eager` decoder
  // plays a packet as soon as every packet before it has played, rather
  // than when its window has passed: the same audio, sooner (but not at the
  // same moments, which matter where two sides are kept in step).
  StreamDecoder(int rate, int64_t origin_us, bool eager = false);

  // Takes a packet in arrival order; plays the ones whose window has passed.
  void Add(const RtpPacket &packet, const PayloadFormat &format, int64_t arrival_us);
  // Plays the packets that have waited the reordering window by `now_us`.
  void Advance(int64_t now_us);
  // Plays every waiting packet and completes the output.
  void Finish();
  // Silence up to output sample `position`, when no packet is waiting (the
  // other side of a call ran ahead).
  void PadTo(uint64_t position);

  std::span<const int16_t> ready() const { return concealer_.ready(); }
  void Consume(size_t count) { concealer_.Consume(count); }

  // Samples given to the output so far, ready or not.
  uint64_t position() const { return position_; }
  uint64_t concealed_samples() const { return concealer_.concealed(); }
  uint64_t dropped() const { return dropped_; }  // late or duplicated
  bool waiting() const { return !waiting_.empty(); }

 private:
  struct Waiting {
    int64_t sequence;  // extended
    uint32_t ssrc;
    uint32_t timestamp;
    int64_t arrival_us;
    PayloadKind kind;
    int codec_type;
    std::vector<uint8_t> payload;
  };
  void Play(const Waiting &packet, std::span<const uint8_t> payload);
  void PlayFirst();  // the first waiting packet
  void PlayAll();
  void Recycle(Waiting &packet);
  void StartSegment(const Waiting &packet);
  void Give(std::vector<int16_t> &samples);  // received audio to the output

  int rate_;
  int64_t origin_us_;
  bool eager_;
  std::deque<Waiting> waiting_;  // in sequence order
  std::optional<uint32_t> ssrc_;
  int64_t highest_ = 0;  // extended sequence numbers of the current SSRC
  int64_t played_ = -1;  // the last one played
  bool any_ = false;
  bool segment_ = false;
  uint32_t next_timestamp_ = 0;
  std::optional<PayloadDecoder> decoder_;
  int decoder_type_ = 0;
  ComfortNoise noise_;
  LossConcealer concealer_;
  uint64_t position_ = 0;
  uint64_t dropped_ = 0;
  std::vector<int16_t> samples_;             // scratch
  std::vector<std::vector<uint8_t>> spare_;  // payload buffers to reuse
};

}  // namespace zvoice::rtp
