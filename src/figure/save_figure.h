// Saving a figure cropped to its drawn content as PNG, JPEG, TIFF, SVG or PDF.
#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "figure/figure.h"
#include "figure/figure_resolution.h"

class QPainter;

namespace orlenta {

struct Save_Outcome {
  bool ok = false;
  QString error;  // names the file and the reason, when !ok
};

// The outcome of a save that failed: the message names the file and the reason.
Save_Outcome save_failure(const QString& path, const QString& reason);

// Width of the white margin around the drawn content in a saved file, inches.
inline constexpr double save_margin_in = 0.1;

// The area that save_figure writes, in the device units of paint_figure at `dots_per_inch`:
// drawn_bounds plus the margin, widened to whole device units. Its top-left corner is the
// file's first pixel.
QRect saved_area(const Figure& figure, double dots_per_inch = saved_dots_per_inch);

// Writes the figure cropped to its drawn content plus a narrow margin, at `dots_per_inch`, in the
// format of the path's extension, case-insensitive: .png, .jpg/.jpeg, .tif/.tiff (LZW), .svg and
// .pdf (vector), or any other extension that Qt can write. The raster files record the
// resolution. The file is written beside the target and renamed over it only when complete, so
// a failed save leaves an existing file as it was.
Save_Outcome save_figure(const Figure& figure, const QString& path,
                         double dots_per_inch = saved_dots_per_inch);

// Any picture the writers take: the area written, in the device units of `paint` at the
// resolution of the save, its painter routine, the notes kept in the file and its title.
struct Saved_Picture {
  QRect area;
  std::function<void(QPainter&)> paint;
  std::vector<Figure_Note> notes;
  QString title;
};

// The refusal of a path whose extension names no format save_picture writes; ok otherwise.
Save_Outcome check_picture_path(const QString& path);

// Writes `picture` as save_figure writes a figure: the format of the extension, the whole file
// beside the target first.
Save_Outcome save_picture(const Saved_Picture& picture, const QString& path,
                          double dots_per_inch = saved_dots_per_inch);

}  // namespace orlenta
