// Widget styles shared by both windows, and placing widgets by their corner.
#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace orlenta {

// The nine widget styles shared by both windows; all use "Times New Roman", bold.
enum class Style {
  Title,        // title line of the input window: 18, underlined
  Heading,      // stage headings: 14
  Label,        // captions, units, header lines: 12
  Index_Label,  // captions of h, k, l: 12, italic
  Entry,        // text entries: 12, on pink, text centred
  Fixed,        // values fixed by the lattice system: 12, on blue, centred, width 8
  Radio,        // radio buttons: 12
  Button,       // push buttons: 12, red on green, width 5; a toggle that is on darker, sunken
  Blank,        // empty labels that cover a band: 18, width 70
};

inline constexpr const char* window_background = "#dafaee";

QFont style_font(Style style);

// Font, colours and alignment of a style applied to a widget.
void apply_style(QWidget& widget, Style style);

// A width of `chars` characters: that many widths of the digit 0 in the font.
int char_width(const QFont& font, int chars);

// Labels and entries keep a little room around their characters, so that a text of the
// given width is never clipped at the box's edge.
inline constexpr int box_padding_px = 3;

// The outer width of a label or entry `chars` characters wide: char_width plus the padding
// on both sides.
int box_width(const QFont& font, int chars);

// The outer height of a label or entry in the font: one line plus the padding above and below.
int box_height(const QFont& font);

// Makes a top-level window with the shared background, title and geometry "WxH+X+Y".
void set_up_window(QWidget& window, const QString& title, int width, int height, int x, int y);

// Widgets placed by the top-left corner of their box inside `parent`, shown at once and
// raised above everything placed earlier. A width of 0 characters keeps the natural width.
QLabel* place_label(QWidget* parent, const QString& object_name, Style style, const QString& text,
                    int width_chars, int x, int y);
QLineEdit* place_entry(QWidget* parent, const QString& object_name, int width_chars, int x, int y,
                       const QString& text);
QRadioButton* make_radio(QWidget* parent, const QString& object_name, const QString& text);
void place_widget(QWidget* widget, int x, int y);
QPushButton* place_button(QWidget* parent, const QString& object_name, const QString& text, int x,
                          int y);

}  // namespace orlenta
