// Setting the ImageDescription of a TIFF file without moving its pixel data.
#pragma once

#include <QByteArray>

namespace orlenta {

// The TIFF file `tiff` with an ImageDescription (tag 270) of `text` in its first image
// directory, in place of any there was. The pixel data stay where they are: the text and a
// copy of the directory with the new entry go at the end, and the header points to the copy.
// Empty when `tiff` is not a TIFF file this can read.
QByteArray with_tiff_description(const QByteArray& tiff, const QByteArray& text);

}  // namespace orlenta
