/*
 * Turns a Style into a font, a style sheet and an alignment, and builds child widgets that wear
 * it. Both style_font and apply_style read the same table, row_of. The building functions create
 * the widget under its parent, which owns it, then name it, style it, size it and place it.
 * Styling has to come before sizing, because the widths and heights are measured in the widget's
 * own font.
 */
#include "widgets/styles.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace orlenta {
namespace {

constexpr const char* text_blue = "#0738db";

// The colours are pointers to string literals, so rows can be copied freely.
struct Style_Row {
  int point_size;
  bool italic;
  bool underline;
  const char* text_colour;  // nullptr: none (blank labels show no text)
  const char* background;
};

// The switch has no default, so a compiler can warn about a Style without a row; the return after
// it serves values outside the enum.
Style_Row row_of(Style style) {
  switch (style) {
    case Style::Title:
      return {18, false, true, text_blue, window_background};
    case Style::Heading:
      return {14, false, false, text_blue, window_background};
    case Style::Label:
      return {12, false, false, text_blue, window_background};
    case Style::Index_Label:
      return {12, true, false, text_blue, window_background};
    case Style::Entry:
      return {12, false, false, text_blue, "#ffcccc"};
    case Style::Fixed:
      return {12, false, false, text_blue, "#88ddff"};
    case Style::Radio:
      return {12, false, false, text_blue, window_background};
    case Style::Button:
      return {12, false, false, "#ff0335", "#8cffa5"};
    case Style::Blank:
      return {18, false, false, nullptr, window_background};
  }
  return {12, false, false, text_blue, window_background};
}

// Builds a rule that has the class name as its selector. A class other than the three tested below
// gets colours only.
QString style_sheet(const char* widget_class, const Style_Row& row) {
  QString sheet = QString("%1 { background-color: %2;").arg(widget_class, row.background);
  if (row.text_colour != nullptr) {
    sheet += QString(" color: %1;").arg(row.text_colour);
  }
  if (QString(widget_class) == "QPushButton") {
    sheet += " border: 1px solid #5aa06a; padding: 2px;";
  } else if (QString(widget_class) == "QLabel") {
    // Text starts after the left padding and may run into the right one, as in Tk.
    sheet += QString(" padding: 0px 0px 0px %1px;").arg(box_padding_px);
  } else if (QString(widget_class) == "QLineEdit") {
    // The border takes 1 pixel of the padding: 1 + 2 = 3, so the text area starts as far in as a
    // label's.
    sheet += QString(" border: 1px solid #c8a0a0; padding: 0px %1px;").arg(box_padding_px - 1);
  }
  sheet += " }";
  if (QString(widget_class) == "QPushButton") {
    // A press shows, as the sunken relief of a classic button would; a toggle that is on stays
    // sunken, darker and framed more heavily.
    sheet += " QPushButton:pressed { background-color: #6ad98a; border-style: inset; }";
    // Both state rules are equally specific, so the later one wins: a button that is on keeps this
    // look while it is pressed.
    sheet += " QPushButton:checked { background-color: #3fb866; border: 2px inset #2e6b3e; }";
  }
  return sheet;
}

}  // namespace

QFont style_font(Style style) {
  const Style_Row row = row_of(style);
  QFont font("Times New Roman");
  font.setPointSize(row.point_size);
  font.setBold(true);
  font.setItalic(row.italic);
  font.setUnderline(row.underline);
  return font;
}

void apply_style(QWidget& widget, Style style) {
  const Style_Row row = row_of(style);
  widget.setFont(style_font(style));
  // This is the exact class name, so it decides which padding style_sheet adds, whereas the casts
  // below also accept subclasses.
  const char* widget_class = widget.metaObject()->className();
  widget.setStyleSheet(style_sheet(widget_class, row));
  if (auto* label = qobject_cast<QLabel*>(&widget)) {
    const bool centred = style == Style::Fixed;
    label->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    // Without this QLabel may work out an indent of its own, which would add to the padding of the
    // style sheet.
    label->setIndent(0);
  } else if (auto* entry = qobject_cast<QLineEdit*>(&widget)) {
    entry->setAlignment(Qt::AlignCenter);
  }
}

int char_width(const QFont& font, int chars) {
  return QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) * chars;
}

// If the digit 0 is 6 pixels wide, 8 characters need 8 * 6 + 2 * 3 = 54 pixels.
int box_width(const QFont& font, int chars) {
  return char_width(font, chars) + 2 * box_padding_px;
}

int box_height(const QFont& font) {
  return QFontMetrics(font).height() + 2 * box_padding_px;
}

void set_up_window(QWidget& window, const QString& title, int width, int height, int x, int y) {
  window.setWindowTitle(title);
  window.setAutoFillBackground(true);
  // Setting the Window colour has an effect because autoFillBackground makes the widget paint that
  // role itself.
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QColor(window_background));
  window.setPalette(palette);
  // "WxH+X+Y": the inner size, and the place of the window's outer corner on the screen.
  window.resize(width, height);
  window.move(x, y);
}

void place_widget(QWidget* widget, int x, int y) {
  widget->move(x, y);
  // A child added to a window that is already visible stays hidden until it is shown explicitly.
  widget->show();
  widget->raise();
}

QLabel* place_label(QWidget* parent, const QString& object_name, Style style, const QString& text,
                    int width_chars, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(object_name);
  apply_style(*label, style);
  const int width =
      width_chars > 0 ? box_width(label->font(), width_chars) : label->sizeHint().width();
  // The height is that of one line, even when the natural width is used.
  label->resize(width, box_height(label->font()));
  place_widget(label, x, y);
  return label;
}

QLineEdit* place_entry(QWidget* parent, const QString& object_name, int width_chars, int x, int y,
                       const QString& text) {
  auto* entry = new QLineEdit(parent);
  entry->setObjectName(object_name);
  apply_style(*entry, Style::Entry);
  entry->resize(box_width(entry->font(), width_chars), box_height(entry->font()));
  place_widget(entry, x, y);
  entry->insert(text);
  // Inserting leaves the cursor at the end; moving it back shows the beginning of a text too long
  // for the box.
  entry->setCursorPosition(0);
  return entry;
}

QRadioButton* make_radio(QWidget* parent, const QString& object_name, const QString& text) {
  auto* button = new QRadioButton(text, parent);
  button->setObjectName(object_name);
  apply_style(*button, Style::Radio);
  // Radio buttons with the same parent exclude one another by default. With that off, the caller
  // decides which buttons belong together.
  button->setAutoExclusive(false);
  button->resize(button->sizeHint());
  // An explicit hide keeps the button out of sight when its parent is shown; place_widget brings
  // it up at its position.
  button->hide();
  return button;
}

QPushButton* place_button(QWidget* parent, const QString& object_name, const QString& text, int x,
                          int y) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(object_name);
  apply_style(*button, Style::Button);
  // Five characters is the least width; a longer caption widens the button to its size hint.
  const int width = std::max(box_width(button->font(), 5), button->sizeHint().width());
  button->resize(width, button->sizeHint().height());
  place_widget(button, x, y);
  return button;
}

}  // namespace orlenta
