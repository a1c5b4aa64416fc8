/*
 * Rounds a value range out to a grid of steps that are 1, 2 or 5 times a power of ten. RoundAxis()
 * makes the Axis that AxisTicks(), TickLabel() and ToCoordinate() all read.
 */
#include "report/chart_scale.h"

#include <algorithm>
#include <cmath>

#include "report/value_format.h"

namespace zvoice {

Axis RoundAxis(double low, double high, int ticks) {
  if (high < low) std::swap(low, high);
  if (high == low) {
    low -= 1.0;
    high += 1.0;
  }
  const double rough = (high - low) / std::max(ticks, 1);
  // Example: low 0, high 37 and 5 ticks give rough 7.4, power 1 and fraction 7.4, so the step is
  // 10 and the axis runs 0..40.
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  const double fraction = rough / power;
  const double step = power * (fraction <= 1.0   ? 1.0
                               : fraction <= 2.0 ? 2.0
                               : fraction <= 5.0 ? 5.0
                                                 : 10.0);
  // The small slack keeps a bound that is already a whole step from
  // growing by one through rounding.
  return Axis{std::floor(low / step + 1e-9) * step, std::ceil(high / step - 1e-9) * step, step};
}

std::vector<double> AxisTicks(const Axis &axis) {
  std::vector<double> ticks;
  // Rounding the step count absorbs floating-point error, so the last tick lands on high.
  const long count = std::lround((axis.high - axis.low) / axis.step);
  for (long i = 0; i <= count; ++i) ticks.push_back(axis.low + static_cast<double>(i) * axis.step);
  return ticks;
}

std::string TickLabel(const Axis &axis, double value) {
  // A step of 0.5 gives log10 -0.30, floor -1, so one decimal; a step of 10 gives none.
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(axis.step) + 1e-9)));
  return FormatFixed(value, decimals);
}

double ToCoordinate(const Axis &axis, double value, double from, double to) {
  // This divides by the axis width, which RoundAxis() never leaves at zero.
  return from + (value - axis.low) / (axis.high - axis.low) * (to - from);
}

std::string Coord(double x) {
  return FormatFixed(x, 1);
}

}  // namespace zvoice
