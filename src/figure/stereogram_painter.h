// The stereogram as a figure: its model, the one routine that paints it, and its files.
#pragma once

#include <QPointF>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "figure/figure.h"
#include "figure/save_figure.h"
#include "tilt/stereogram.h"

class QPainter;

namespace orlenta {

// The stereogram's side on screen and in files, inches.
inline constexpr double stereogram_side_in = 5.0;

// What the stereogram picture shows.
struct Stereogram_Figure {
  double side_in = stereogram_side_in;
  Stereogram picture;
  std::vector<std::string> pole_labels;    // math markup, one for each pole
  std::vector<std::string> band_labels;    // one for each band
  std::optional<std::size_t> highlighted;  // a pole drawn ringed (under the pointer)
  std::string message;                     // shown over the net when there is no picture
  std::vector<Figure_Note> notes;          // kept in saved files
};

// The figure of `picture` with each pole and band labelled by its indices, four on hexagonal
// axes when `four_index`.
Stereogram_Figure stereogram_figure(Stereogram picture, bool four_index = false);

// Where the primitive circle lies at a resolution, device units.
struct Stereogram_Layout {
  QPointF centre;
  double radius = 0.0;
  QPointF to_device(const Plane_Point& p) const;
};

Stereogram_Layout stereogram_layout(const Stereogram_Figure& figure, double dots_per_inch);

// The pole drawn under `device`, within a few points of its dot: the nearest.
std::optional<std::size_t> pole_at(const Stereogram_Figure& figure, double dots_per_inch,
                                   QPointF device);

// Paints the figure (side_in square) with its top-left corner at the painter's origin at
// `dots_per_inch`: the reach of the holder shaded, the Wulff net, the Kikuchi bands (the two
// edges solid, darker for the stronger, the plane's trace dotted), the primitive circle with
// the alpha axis marked, and the poles, black within reach and grey beyond it.
void paint_stereogram(QPainter& painter, const Stereogram_Figure& figure, double dots_per_inch);

// Writes the whole figure in the format of the path's extension (as save_figure).
Save_Outcome save_stereogram(const Stereogram_Figure& figure, const QString& path,
                             double dots_per_inch = saved_dots_per_inch);

}  // namespace orlenta
