/*
 * Checks the look of each widget style against a table, by building one widget per row, showing it
 * in a window and reading back its font, alignment and rendered pixels. Separate tests cover box
 * widths in characters, window geometry and the look of a toggled button. The expected colours are
 * compared exactly, so they must appear somewhere in the picture unblended.
 */
#include "widgets/styles.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>
#include <set>

#include "table_rows.h"

namespace orlenta {
namespace {

using ::orlenta::PrintTo;  // found by argument-dependent lookup for the rows here
using test::Row_Name;

// Selects the function that builds the probe widget in SetUp, and so which alignment check applies
// to it.
enum class Kind { Label, Entry, Radio, Button };

// One expected look. Only label rows hand their style to the builder; the entry, radio and button
// builders take none, so there the row serves purely as the expectation.
struct Style_Row {
  std::string name;
  Style style;
  Kind kind;
  int point_size;
  bool italic;
  bool underline;
  const char* text_colour;  // nullptr: the style shows no text
  const char* background;
  Qt::Alignment horizontal;  // of labels and entries; 0 for buttons
};

// The nine styles of both windows: "Times New Roman", bold, sizes in points.
const Style_Row style_rows[] = {
    {"Title", Style::Title, Kind::Label, 18, false, true, "#0738db", "#dafaee", Qt::AlignLeft},
    {"Heading", Style::Heading, Kind::Label, 14, false, false, "#0738db", "#dafaee", Qt::AlignLeft},
    {"Label", Style::Label, Kind::Label, 12, false, false, "#0738db", "#dafaee", Qt::AlignLeft},
    {"IndexLabel", Style::Index_Label, Kind::Label, 12, true, false, "#0738db", "#dafaee",
     Qt::AlignLeft},
    {"Entry", Style::Entry, Kind::Entry, 12, false, false, "#0738db", "#ffcccc", Qt::AlignHCenter},
    {"Fixed", Style::Fixed, Kind::Label, 12, false, false, "#0738db", "#88ddff", Qt::AlignHCenter},
    {"Radio", Style::Radio, Kind::Radio, 12, false, false, "#0738db", "#dafaee", {}},
    {"Button", Style::Button, Kind::Button, 12, false, false, "#ff0335", "#8cffa5", {}},
    {"Blank", Style::Blank, Kind::Label, 18, false, false, nullptr, "#dafaee", Qt::AlignLeft},
};

class Styles : public ::testing::TestWithParam<Style_Row> {
 protected:
  void SetUp() override {
    set_up_window(window, "styles", 400, 120, 10, 10);
    const Style_Row& row = GetParam();
    // A row without a text colour gets an empty text, so that its background alone is drawn.
    const QString text = row.text_colour != nullptr ? "Wg 90" : "";
    switch (row.kind) {
      case Kind::Label:
        widget = place_label(&window, "probe", row.style, text, 12, 10, 10);
        break;
      case Kind::Entry:
        widget = place_entry(&window, "probe", 12, 10, 10, text);
        break;
      case Kind::Radio:
        widget = make_radio(&window, "probe", text);
        place_widget(widget, 10, 10);
        break;
      case Kind::Button:
        widget = place_button(&window, "probe", text, 10, 10);
        break;
    }
    window.show();
    // A fatal failure here keeps the test body from running, so the body can rely on a shown
    // widget.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  // Every colour the widget shows.
  std::set<QRgb> colours() const {
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        // Forcing the alpha byte to 0xff makes each pixel comparable with QColor::rgb(), which is
        // opaque for the table's colours.
        seen.insert(image.pixel(x, y) | 0xff000000u);
      }
    }
    return seen;
  }

  QWidget window;
  // The window is the parent of the widget and deletes it; this pointer only refers to it.
  QWidget* widget = nullptr;
};

TEST_P(Styles, FontColoursAndAlignmentFollowTheTable) {
  const Style_Row& row = GetParam();
  const QFont font = widget->font();
  EXPECT_EQ(font.family(), "Times New Roman");
  // font() reports the family asked for, while fontInfo() reports the one actually used, so this
  // line needs a system where Times New Roman resolves to Liberation Serif.
  EXPECT_EQ(widget->fontInfo().family(), "Liberation Serif");
  EXPECT_EQ(font.pointSize(), row.point_size);
  EXPECT_TRUE(font.bold());
  EXPECT_EQ(font.italic(), row.italic);
  EXPECT_EQ(font.underline(), row.underline);

  const std::set<QRgb> shown = colours();
  EXPECT_TRUE(shown.contains(QColor(row.background).rgb())) << "background " << row.background;
  if (row.text_colour != nullptr) {
    // Bold stems are wider than a pixel, so the text's own colour shows unblended.
    EXPECT_TRUE(shown.contains(QColor(row.text_colour).rgb())) << "text " << row.text_colour;
  } else {
    // With no text there are no blended edge pixels either, so exactly one colour may remain.
    EXPECT_EQ(shown.size(), 1u) << "a blank label shows its background only";
  }

  // Radio and push buttons match neither cast, so their alignment is not checked.
  if (const auto* label = qobject_cast<QLabel*>(widget)) {
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, row.horizontal);
  } else if (const auto* entry = qobject_cast<QLineEdit*>(widget)) {
    EXPECT_EQ(entry->alignment() & Qt::AlignHorizontal_Mask, row.horizontal);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Styles, ::testing::ValuesIn(style_rows), Row_Name());

TEST(Style_Boxes, WidthsCountDigitZerosPlusPadding) {
  QWidget window;
  const QLabel* label = place_label(&window, "probe", Style::Label, "x", 25, 0, 0);
  const int zero = QFontMetrics(label->font()).horizontalAdvance(QLatin1Char('0'));
  EXPECT_EQ(char_width(label->font(), 25), 25 * zero);
  // The padding counts once on each side: 25 characters take 25 zero widths plus twice
  // box_padding_px.
  EXPECT_EQ(label->width(), 25 * zero + 2 * box_padding_px);
  // A text as wide as its characters is never clipped at the box's edge.
  const QLabel* unit = place_label(&window, "unit", Style::Label, "( deg )", 5, 0, 40);
  // The text has seven characters in a box declared five wide, so the check compares pixels rather
  // than character counts.
  EXPECT_GE(unit->contentsRect().width(),
            QFontMetrics(unit->font()).boundingRect("( deg )").width());
}

TEST(Style_Windows, GeometryPlacesTheWindowAndSizesItsInside) {
  QWidget window;
  set_up_window(window, "Orlenta", 660, 730, 50, 20);
  EXPECT_EQ(window.windowTitle(), "Orlenta");
  EXPECT_EQ(window.size(), QSize(660, 730));
  EXPECT_EQ(window.pos(), QPoint(50, 20));
  EXPECT_EQ(window.palette().color(QPalette::Window), QColor("#dafaee"));
}

TEST(Style_Buttons, AToggleThatIsOnLooksOtherThanOneThatIsOff) {
  QWidget window;
  QPushButton* toggle = place_button(&window, "toggle", "Flip", 0, 0);
  toggle->setCheckable(true);
  // Both pictures are taken from the same button, so a difference can come only from its checked
  // state.
  const QImage off = toggle->grab().toImage();
  toggle->setChecked(true);
  const QImage on = toggle->grab().toImage();
  ASSERT_EQ(on.size(), off.size());
  EXPECT_NE(on, off);
  // Darker where the face shows, in the middle of the lower edge below the text.
  const QPoint face(on.width() / 2, on.height() - 4);
  // The sample point lies four rows up from the bottom edge at mid-width, and qGray reduces each
  // colour to one brightness for the comparison.
  EXPECT_LT(qGray(on.pixel(face)), qGray(off.pixel(face)));
  toggle->setChecked(false);
  // Switching off again must restore the first picture pixel for pixel, with no trace of the
  // checked state.
  EXPECT_EQ(toggle->grab().toImage(), off);
}

}  // namespace
}  // namespace orlenta
