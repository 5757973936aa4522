#include "figure/math_text.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace orlenta {

namespace {

// Proportions of the bar, in em: thickness, and the clearance above the digits.
constexpr double bar_thickness_em = 0.07;
constexpr double bar_gap_em = 0.08;

// Below this thickness, device units, a bar in proportion would be smeared over two rows of
// pixels and blend into the digits; it is laid on whole pixels instead.
constexpr double whole_pixel_bar_below = 2.0;
// Rounding error allowed when a bar edge is put on a whole device unit.
constexpr double whole_unit_tolerance = 1e-6;

// Pixel size at which ink is measured; whole-pixel rounding there is below 0.1 % of the text.
constexpr int measuring_pixel_size = 1000;

struct Char_Extent {
  QRectF ink;
  double advance = 0.0;
};

double pixel_size(const QFont& font) {
  return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

// Measures texts in one font from the extents of their characters at the measuring size.
// Measuring a glyph's outline is slow next to everything else a label needs, and a pattern's
// labels use a dozen characters, so each is measured once per face.
class Face_Measure {
 public:
  explicit Face_Measure(const QFont& font)
      : large_(font), shrink_(pixel_size(font) / measuring_pixel_size) {
    large_.setPixelSize(measuring_pixel_size);
    static std::map<QString, std::unordered_map<char16_t, Char_Extent>> faces;
    chars_ = &faces[large_.key()];
  }

  Text_Extent operator()(const QString& text) const {
    QRectF ink;
    double x = 0.0;
    for (const QChar c : text) {
      const Char_Extent& of_char = char_extent(c);
      if (!of_char.ink.isEmpty()) {
        const QRectF placed = of_char.ink.translated(x, 0.0);
        ink = ink.isNull() ? placed : ink | placed;
      }
      x += of_char.advance;
    }
    return {QRectF(ink.left() * shrink_, ink.top() * shrink_, ink.width() * shrink_,
                   ink.height() * shrink_),
            x * shrink_};
  }

 private:
  const Char_Extent& char_extent(QChar c) const {
    const auto found = chars_->find(c.unicode());
    if (found != chars_->end()) {
      return found->second;
    }
    const QFontMetricsF metrics(large_);
    return chars_
        ->emplace(c.unicode(), Char_Extent{metrics.boundingRect(c), metrics.horizontalAdvance(c)})
        .first->second;
  }

  QFont large_;
  double shrink_;
  std::unordered_map<char16_t, Char_Extent>* chars_ = nullptr;
};

void append(std::vector<Math_Run>& runs, const QString& text, bool overline) {
  if (text.isEmpty()) {
    return;
  }
  // Plain neighbours join; two bars stay two bars, as two groups do.
  if (!overline && !runs.empty() && !runs.back().overline) {
    runs.back().text += text;
    return;
  }
  runs.push_back({text, overline});
}

// The end of the group that starts after the opening brace at `open`: the index of its closing
// brace, or the end of the text when it is never closed.
std::size_t group_end(std::string_view math, std::size_t open) {
  int depth = 1;
  for (std::size_t at = open + 1; at < math.size(); ++at) {
    if (math[at] == '\\') {
      ++at;
    } else if (math[at] == '{') {
      ++depth;
    } else if (math[at] == '}' && --depth == 0) {
      return at;
    }
  }
  return math.size();
}

// The characters of math markup as they are shown, without the commands' structure.
QString flatten_math(std::string_view math);

void parse_math(std::string_view math, std::vector<Math_Run>& runs) {
  std::string pending;
  auto flush = [&] {
    append(runs, QString::fromStdString(pending), false);
    pending.clear();
  };
  std::size_t at = 0;
  while (at < math.size()) {
    const char c = math[at];
    if (c == '\\' && at + 1 < math.size() && math[at + 1] == ' ') {
      pending += ' ';
      at += 2;
    } else if (c == '\\' && math.substr(at, 10) == "\\overline{") {
      const std::size_t open = at + 9;
      const std::size_t close = group_end(math, open);
      flush();
      append(runs, flatten_math(math.substr(open + 1, close - open - 1)), true);
      at = close + 1;
    } else if (c == '{' || c == '}' || c == ' ') {
      ++at;
    } else {
      pending += c;
      ++at;
    }
  }
  flush();
}

QString flatten_math(std::string_view math) {
  std::vector<Math_Run> inner;
  parse_math(math, inner);
  QString text;
  for (const Math_Run& run : inner) {
    text += run.text;
  }
  return text;
}

}  // namespace

std::vector<Math_Run> parse_math_text(std::string_view source) {
  std::vector<Math_Run> runs;
  std::size_t at = 0;
  while (at < source.size()) {
    const std::size_t open = source.find('$', at);
    const std::size_t close =
        open == std::string_view::npos ? std::string_view::npos : source.find('$', open + 1);
    if (close == std::string_view::npos) {
      // No math span left: a lone "$" is plain text too.
      append(runs, QString::fromStdString(std::string(source.substr(at))), false);
      break;
    }
    append(runs, QString::fromStdString(std::string(source.substr(at, open - at))), false);
    parse_math(source.substr(open + 1, close - open - 1), runs);
    at = close + 1;
  }
  return runs;
}

Math_Text_Layout layout_math_text(std::string_view source, const QFont& font) {
  Math_Text_Layout layout;
  const std::vector<Math_Run> runs = parse_math_text(source);
  if (runs.empty()) {
    return layout;
  }
  const double em = pixel_size(font);

  QString whole;
  for (const Math_Run& run : runs) {
    whole += run.text;
  }
  const Face_Measure measure(font);
  const Text_Extent extent = measure(whole);
  const double digit_top = measure(QStringLiteral("0123456789")).ink.top();
  double thickness = bar_thickness_em * em;
  double gap = bar_gap_em * em;
  layout.whole_pixel_bars = thickness < whole_pixel_bar_below;
  if (layout.whole_pixel_bars) {
    thickness = std::max(1.0, std::round(thickness));
    gap = std::max(1.0, std::round(gap));
  }
  // Bar edge relative to the baseline, and the baseline below the top edge of the line box.
  const double bar_top_on_baseline = digit_top - gap - thickness;
  const double baseline = -std::min(extent.ink.top(), bar_top_on_baseline);
  double bar_top = baseline + bar_top_on_baseline;
  if (layout.whole_pixel_bars) {
    // Up to a whole unit, so that at least `gap` stays clear above the digits; the tolerance
    // absorbs rounding where the bar itself sets the top edge.
    bar_top = std::floor(bar_top + whole_unit_tolerance);
  }

  const double left_end = -extent.advance / 2.0;
  double x = left_end;
  for (const Math_Run& run : runs) {
    const double advance = measure(run.text).advance;
    layout.pieces.push_back({run.text, QPointF(x, baseline)});
    if (run.overline) {
      layout.bars.emplace_back(x, bar_top, advance, thickness);
    }
    x += advance;
  }
  const double left = left_end + std::min(extent.ink.left(), 0.0);
  const double right = left_end + std::max(extent.ink.right(), extent.advance);
  layout.bounds =
      QRectF(QPointF(left, 0.0), QPointF(right, baseline + std::max(extent.ink.bottom(), 0.0)));
  return layout;
}

Text_Extent measure_text(const QFont& font, const QString& text) {
  return Face_Measure(font)(text);
}

void draw_math_text(QPainter& painter, const Math_Text_Layout& layout, QPointF anchor) {
  for (const Math_Text_Layout::Piece& piece : layout.pieces) {
    painter.drawText(anchor + piece.origin, piece.text);
  }
  if (layout.bars.empty()) {
    return;
  }
  const QColor colour = painter.pen().color();
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  for (const QRectF& bar : layout.bars) {
    painter.drawRect(bar.translated(anchor));
  }
  painter.restore();
}

}  // namespace orlenta
