/*
 * Fits text in two passes: wrapping at spaces, then folding surplus lines into the last one and
 * eliding what is still too wide. Both passes measure with the same metrics, so these must belong
 * to the font the text is drawn in, as show_fitted ensures.
 */
#include "widgets/fitted_text.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>

namespace orlenta {
namespace {

// One line of text wrapped at spaces into lines of at most `width` pixels; a word wider than
// that stands on a line of its own.
QStringList wrapped(const QString& line, const QFontMetrics& metrics, int width) {
  QStringList lines;
  QString current;
  for (const QString& word : line.split(QLatin1Char(' '))) {
    const QString longer = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
    // A blank current line takes the next word whatever its width; otherwise an overlong first
    // word would leave an empty line before it.
    if (current.trimmed().isEmpty() || metrics.horizontalAdvance(longer.trimmed()) <= width) {
      current = longer;
    } else {
      lines << current.trimmed();
      current = word;
    }
  }
  lines << current.trimmed();
  return lines;
}

}  // namespace

QString fitted_text(const QString& text, const QFontMetrics& metrics, int width, int max_lines) {
  QStringList lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    lines << wrapped(line, metrics, width);
  }
  if (max_lines > 0 && lines.size() > max_lines) {
    // With 5 lines and max_lines 3, the first 2 stay and the other 3 are joined into the third. A
    // max_lines of 0 or less sets no limit.
    const QString rest = lines.mid(max_lines - 1).join(QLatin1Char(' '));
    lines = lines.mid(0, max_lines - 1);
    lines << rest;
  }
  for (QString& line : lines) {
    if (metrics.horizontalAdvance(line) > width) {
      line = metrics.elidedText(line, Qt::ElideRight, width);
    }
  }
  return lines.join(QLatin1Char('\n'));
}

void show_fitted(QLabel& label, const QString& text, int width, int max_lines) {
  const QString shown = fitted_text(text, label.fontMetrics(), width, max_lines);
  label.setText(shown);
  // An empty tooltip clears the one left by an earlier text.
  label.setToolTip(shown == text ? QString() : text);
}

}  // namespace orlenta
