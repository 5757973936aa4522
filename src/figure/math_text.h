// Label markup ($...$ with \overline) parsed, laid out and drawn with Qt.
#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <string_view>
#include <vector>

class QPainter;

namespace orlenta {

// A stretch of text drawn in one go, with or without one bar over all of it.
struct Math_Run {
  QString text;
  bool overline = false;
  friend bool operator==(const Math_Run&, const Math_Run&) = default;
};

// Splits the markup of a label into runs. Between two "$" the math subset applies:
// \overline{...} bars its whole group, "\ " is a space, other spaces are dropped and braces
// only group; anything else, and everything outside "$...$", is plain text.
std::vector<Math_Run> parse_math_text(std::string_view source);

// A text laid out in one font relative to its anchor: centred horizontally on x = 0, the top
// edge of its line box at y = 0. The line box leaves room for a bar whether or not the text
// has one, so that labels in one font share their baseline. A bar is 0.07 em thick, 0.08 em
// above the digits; in small type, where that would be under two device units, it is at least
// one unit thick and one unit clear of the digits, with its edges on whole units.
struct Math_Text_Layout {
  struct Piece {
    QString text;
    QPointF origin;  // left end of the baseline
  };
  std::vector<Piece> pieces;
  std::vector<QRectF> bars;
  QRectF bounds;  // everything drawn: from the top edge down to the lowest ink
  // The bars lie on whole device units below the top edge: anchored on a whole unit, they
  // cover whole rows of pixels.
  bool whole_pixel_bars = false;
};

Math_Text_Layout layout_math_text(std::string_view source, const QFont& font);

// The ink box of a text relative to its baseline origin, and its advance, to a fraction of a
// device unit: characters are measured once in a large copy of the font and scaled down,
// since the font's own ink measure is rounded to whole pixels. Math type sets characters side
// by side without kerning.
struct Text_Extent {
  QRectF ink;
  double advance = 0.0;
};
Text_Extent measure_text(const QFont& font, const QString& text);

// Draws the layout at `anchor` with the painter's font and pen colour; the bars take the
// pen colour too.
void draw_math_text(QPainter& painter, const Math_Text_Layout& layout, QPointF anchor);

}  // namespace orlenta
