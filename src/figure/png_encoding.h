// The PNG encoding of a grey picture with one fixed row filter, and its text notes.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orlenta {

// A text note of a PNG file: keyword and text.
using Png_Text = std::pair<std::string, std::string>;

// Appends to `bytes` the PNG file of `grey` (Format_Grayscale8): its resolution, each note as
// a text chunk, every row through the Up filter and zlib at level 1. Qt's writer tries all five
// filters on every row; for a figure of white fields, thin lines and a few grey levels the
// fixed filter packs as small and encodes faster. The reason, when it fails.
std::optional<QString> encode_grey_png(const QImage& grey, const std::vector<Png_Text>& notes,
                                       QByteArray& bytes);

}  // namespace orlenta
