// The part that every decoded container shares: samples decoded a block at a
// time, handed out in whatever amounts the reader asks for, cut to the count
// the container declares (a WAV's fact chunk, a .zvf's total), and damage
// reported only after every sample before it.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "audio/pcm_source.h"

namespace zvoice {

class DecodingSource : public PcmSource {
 public:
  PcmFormat format() const final { return format_; }
  std::string Describe() const final { return description_; }
  std::optional<uint64_t> declared_frames() const final { return keep_frames_; }
  size_t Read(std::span<int16_t> out) final;

 protected:
  // `keep_frames`: the frames to keep of those decoded (nullopt: all).
  // `name` names the input in messages.
  DecodingSource(PcmFormat format, std::string description, std::optional<uint64_t> keep_frames,
                 std::string name);

  // Appends the next decoded samples, whole frames, to `pcm`; returns false
  // at the end of the data. Throws the damage it meets.
  virtual bool DecodeMore(std::vector<int16_t> &pcm) = 0;

  const std::string &name() const { return name_; }

 private:
  void Refill();

  PcmFormat format_;
  std::string description_;
  std::optional<uint64_t> keep_frames_;
  std::string name_;
  std::vector<int16_t> pcm_;
  size_t pos_ = 0;
  uint64_t decoded_frames_ = 0;
  bool ended_ = false;
  std::exception_ptr damage_;
};

}  // namespace zvoice
