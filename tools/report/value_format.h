// Numbers as the page shows them. Text such as "nan" or "inf" never reaches
// the page: an undefined figure reads "–", an infinite one "∞".
#pragma once

#include <span>
#include <string>

namespace zvoice {

// A measure's value in the table and beside its bar: "–" when NaN, "∞" or
// "-∞", a whole number as such, otherwise 2 decimals below 10, 1 below 1000,
// none above.
std::string FormatValue(double value);

// A value with a fixed number of decimals, never "-0"; "–", "∞" or "-∞" as
// above.
std::string FormatFixed(double value, int decimals);

// The decimals that show every value of a column alike: none when all are
// whole numbers, else by the largest magnitude as FormatValue() does.
int ColumnDecimals(std::span<const double> values);

}  // namespace zvoice
