#include "math_text.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace orlenta {

namespace {

// Proportions of the bar, in em: thickness, and the clearance above the digits.
constexpr double bar_thickness_em = 0.07;
constexpr double bar_gap_em = 0.08;

// Pixel size at which ink is measured; whole-pixel rounding there is below 0.1 % of the text.
constexpr int measuring_pixel_size = 1000;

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
  const QFontMetricsF metrics(font);
  const double em = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();

  QString whole;
  for (const Math_Run& run : runs) {
    whole += run.text;
  }
  const QRectF ink = ink_bounds(font, whole);
  const double digit_top = ink_bounds(font, QStringLiteral("0123456789")).top();
  const double bar_bottom = digit_top - bar_gap_em * em;
  const double bar_top = bar_bottom - bar_thickness_em * em;
  // Baseline below the top edge of the line box.
  const double baseline = -std::min(ink.top(), bar_top);

  const double width = metrics.horizontalAdvance(whole);
  double x = -width / 2.0;
  for (const Math_Run& run : runs) {
    const double advance = metrics.horizontalAdvance(run.text);
    layout.pieces.push_back({run.text, QPointF(x, baseline)});
    if (run.overline) {
      layout.bars.emplace_back(x, baseline + bar_top, advance, bar_bottom - bar_top);
    }
    x += advance;
  }
  const double left = std::min(-width / 2.0 + ink.left(), -width / 2.0);
  const double right = std::max(-width / 2.0 + ink.right(), width / 2.0);
  layout.bounds =
      QRectF(QPointF(left, 0.0), QPointF(right, baseline + std::max(ink.bottom(), 0.0)));
  return layout;
}

QRectF ink_bounds(const QFont& font, const QString& text) {
  QFont large = font;
  large.setPixelSize(measuring_pixel_size);
  const double size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  const double shrink = size / measuring_pixel_size;
  const QRectF ink = QFontMetricsF(large).tightBoundingRect(text);
  return {ink.left() * shrink, ink.top() * shrink, ink.width() * shrink, ink.height() * shrink};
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
