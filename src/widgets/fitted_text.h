// Text wrapped and cut to fit a number of lines of a label.
#pragma once

#include <QString>

class QFontMetrics;
class QLabel;

namespace orlenta {

// `text` as it fits in `max_lines` lines of `width` pixels: each of its lines wrapped at spaces,
// and what would run past the last line cut off there with an ellipsis.
QString fitted_text(const QString& text, const QFontMetrics& metrics, int width, int max_lines);

// Shows `text` on the label as it fits in `max_lines` lines of `width` pixels in the label's font;
// once anything is cut off the whole text is the label's tooltip.
void show_fitted(QLabel& label, const QString& text, int width, int max_lines = 1);

}  // namespace orlenta
