#pragma once

#include <QString>

#include "figure.h"

namespace orlenta {

struct Save_Outcome {
  bool ok = false;
  QString error;  // why the file could not be written, when !ok
};

// Writes the figure cropped to its drawn content plus a narrow margin, at `dots_per_inch`, in the
// format of the path's extension (.png, .jpg/.jpeg, .tif/.tiff, .svg, .pdf, or any other that Qt
// can write). The file is written beside the target and renamed over it only when complete.
Save_Outcome save_figure(const Figure& figure, const QString& path, double dots_per_inch = 400.0);

}  // namespace orlenta
