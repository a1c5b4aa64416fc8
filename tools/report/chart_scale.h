// Axes of the page's charts: a value range widened to round numbers, its
// ticks, and the map from values to drawing coordinates.
#pragma once

#include <string>
#include <vector>

namespace zvoice {

struct Axis {
  double low = 0.0;
  double high = 1.0;
  double step = 1.0;  // between ticks: 1, 2 or 5 times a power of ten
};

// The smallest range of whole steps that holds `low`..`high` (finite), with
// about `ticks` steps; an empty range is widened by 1 each way.
Axis RoundAxis(double low, double high, int ticks);

// low, low + step, ..., high.
std::vector<double> AxisTicks(const Axis &axis);

// A tick's text, with as many decimals as the step needs.
std::string TickLabel(const Axis &axis, double value);

// `value` mapped linearly from the axis onto from..to (drawing units).
double ToCoordinate(const Axis &axis, double value, double from, double to);

// A drawing coordinate as SVG text, one decimal.
std::string Coord(double x);

}  // namespace zvoice
