// Opening a recorded pattern through the core reader or Qt's image plugins.
#pragma once

#include <QString>

#include "base/result.h"
#include "image/pattern_image.h"

class QImage;

namespace orlenta {

// The pixels of an image Qt decoded (PNG, JPEG and whatever else its plugins read): grey
// images keep their 8 or 16 bits, everything else becomes 8-bit RGB (alpha dropped).
Result<Pattern_Image> pattern_image_from_qimage(const QImage& image);

// Opens a recorded pattern: TIFF, DM3 and DM4 (told by their first bytes) through the core
// reader, which keeps their type and calibration; anything else through Qt, up to the
// largest accepted image (16384 pixels a side) whatever Qt's own allocation limit. A failure
// names the file and the reason.
Result<Pattern_Image> open_pattern_image(const QString& path);

}  // namespace orlenta
