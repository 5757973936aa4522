// Figure of a pattern: circles and texts at data coordinates (mm) on one square plot.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "figure/figure_resolution.h"
#include "figure/figure_underlay.h"

namespace orlenta {

// A circle at data coordinates (mm). size_pt2 is the marker measure in square points: the
// square of the diameter, so the diameter is sqrt(size_pt2) points. An unfilled circle is a
// ring of ring_width_pt drawn inside that diameter.
struct Figure_Circle {
  double x = 0.0;
  double y = 0.0;
  double size_pt2 = 0.0;
  double grey = 0.0;  // red = green = blue = grey; 0 is black
  bool filled = true;
  friend bool operator==(const Figure_Circle&, const Figure_Circle&) = default;
};

// A text at data coordinates (mm), centred horizontally with its top edge at y.
// `source` is math markup: "$...$" with \overline{...} and "\ " inside.
struct Figure_Text {
  double x = 0.0;
  double y = 0.0;
  std::string source;
  double size_pt = 8.0;
  double grey = 0.0;
  friend bool operator==(const Figure_Text&, const Figure_Text&) = default;
};

// The width of an unfilled circle's ring, points.
inline constexpr double ring_width_pt = 0.8;

using Figure_Element = std::variant<Figure_Circle, Figure_Text>;

// A line through points at data coordinates (mm), drawn under the spots and cut at the plot.
struct Figure_Point {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const Figure_Point&, const Figure_Point&) = default;
};
struct Figure_Path {
  std::vector<Figure_Point> points;
  double width_pt = 0.8;
  double grey = 0.0;
  bool dashed = false;
  friend bool operator==(const Figure_Path&, const Figure_Path&) = default;
};

// A circle of a radius in mm about a point at data coordinates (mm), drawn as a line: a ring of
// a polycrystalline pattern.
struct Figure_Ring {
  double x = 0.0;
  double y = 0.0;
  double radius_mm = 0.0;
  double width_pt = 0.8;
  double grey = 0.0;
  friend bool operator==(const Figure_Ring&, const Figure_Ring&) = default;
};

// The closed interval shown on both axes, mm.
struct Axis_Range {
  double lo = 0.0;
  double hi = 0.0;
  friend bool operator==(const Axis_Range&, const Axis_Range&) = default;
};

// One line of how a figure was made ("Voltage", "200 kV"), for a saved file's metadata.
struct Figure_Note {
  std::string key;
  std::string text;
  friend bool operator==(const Figure_Note&, const Figure_Note&) = default;
};

// A figure with one square plot area at equal scale. Elements keep the order they were added;
// the renderer paints all circles first, then all texts, each in that order.
struct Figure {
  double width_in = figure_side_in;
  double height_in = figure_side_in;
  std::optional<Axis_Range> range;  // nothing when there is no spot to span
  bool grid = false;
  std::vector<Figure_Element> elements;
  std::vector<Figure_Path> paths;           // painted after the grid, before the circles
  std::vector<Figure_Ring> rings;           // painted after the paths, before the circles
  std::optional<Figure_Underlay> underlay;  // a recorded pattern under the spots
  std::string message;  // shown in the middle of an empty plot (why there is no pattern)
  // The parameters of the pass and the program version; saved files carry them, unseen.
  std::vector<Figure_Note> notes;
};

}  // namespace orlenta
