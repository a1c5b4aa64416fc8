// The table and the JSON of `zvoice rtp list`: one row per stream.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "rtp/stream_info.h"

namespace zvoice::rtp {

// "12:00:01.250" (UTC) of a capture time.
std::string ClockTime(int64_t time_us);

// A 0x-prefixed 8-digit SSRC.
std::string SsrcText(uint32_t ssrc);

std::string StreamTable(const std::vector<std::unique_ptr<StreamInfo>> &streams);
nlohmann::json StreamJson(const StreamInfo &stream);

}  // namespace zvoice::rtp
