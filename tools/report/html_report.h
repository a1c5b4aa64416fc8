// The comparison as one self-contained HTML page (no network, no script, no
// external style sheet or font): the input and the settings, the table of
// measures, a bar chart per measure, segmental SNR over time, and per row a
// player and pictures of the decoded audio beside those of the input.
#pragma once

#include <functional>
#include <string_view>

#include "report/report_content.h"

namespace zvoice {

// Writes the page for `content` through `write` as it is made, in pieces (the
// embedded audio alone is about 1.3 MB of text per signal and minute, never
// held whole; a piece is at most 48 KiB of it). Text from the user is
// escaped. Exceptions thrown by `write` pass through, the page then unfinished.
void WriteHtmlReport(const ReportContent &content,
                     const std::function<void(std::string_view)> &write);

}  // namespace zvoice
