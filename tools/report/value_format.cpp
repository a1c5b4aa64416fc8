/*
 * Formats numbers for the page: FormatFixed writes fixed decimals with marks for NaN and
 * infinities, ColumnDecimals picks one decimal count for a column, and FormatValue applies both to
 * one value.
 */
#include "report/value_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zvoice {

std::string FormatFixed(double value, int decimals) {
  if (std::isnan(value)) return "–";
  if (std::isinf(value)) return value > 0 ? "∞" : "-∞";
  char text[64];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  // When to_chars fails the text is empty.
  std::string formatted(text, result.ec == std::errc() ? result.ptr : text);
  // A small negative value rounds to "-0.00": it reads as zero.
  if (formatted.find_first_not_of("-0.") == std::string::npos && formatted[0] == '-') {
    formatted.erase(0, 1);
  }
  return formatted;
}

int ColumnDecimals(std::span<const double> values) {
  double largest = 0.0;
  bool whole = true;
  for (const double v : values) {
    if (!std::isfinite(v)) continue;
    largest = std::max(largest, std::fabs(v));
    whole = whole && v == std::round(v);
  }
  if (whole) return 0;
  // For {3.5, 12} the largest is 12, giving 1 decimal: "3.5" and "12.0". No finite value leaves 0.
  return largest < 10 ? 2 : largest < 1000 ? 1 : 0;
}

std::string FormatValue(double value) {
  return FormatFixed(value, ColumnDecimals({&value, 1}));
}

}  // namespace zvoice
