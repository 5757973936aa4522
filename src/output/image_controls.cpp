#include "output/image_controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/text_to_number.h"
#include "widgets/styles.h"

namespace orlenta {

namespace {

// The row's items, left to right, px from the row's left edge: the buttons stand as far apart
// as the foot row's.
constexpr int button_step_px = 70;
constexpr int scale_entry_chars = 8;
constexpr int gap_px = 5;
constexpr int shown_digits = 5;  // significant digits of the scale shown

}  // namespace

Image_Controls::Image_Controls(QWidget* parent) : QWidget(parent) {
  setObjectName("image_controls");
  curve_button_ = place_button(this, "image_curve_button", "log", 0, 0);
  // Wide enough for every curve's name, so that none shows clipped.
  int curve_width = curve_button_->width();
  Display_Curve curve = Display_Curve::logarithmic;
  do {
    const std::string_view name = curve_name(curve);
    curve_button_->setText(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    curve_width = std::max(curve_width, curve_button_->sizeHint().width());
    curve = next_curve(curve);
  } while (curve != Display_Curve::logarithmic);
  curve_button_->setText("log");
  curve_button_->resize(curve_width, curve_button_->height());
  flip_button_ = place_button(this, "image_flip_button", "Flip", button_step_px, 0);
  flip_button_->setCheckable(true);
  centre_button_ = place_button(this, "image_centre_button", "Centre", 2 * button_step_px, 0);
  centre_button_->setCheckable(true);
  centre_button_->setToolTip("Click the direct beam on the pattern");
  QPushButton* auto_button = place_button(this, "auto_index_button", "Auto", 3 * button_step_px, 0);
  scale_entry_ =
      place_entry(this, "image_scale_entry", scale_entry_chars, 4 * button_step_px, 0, "");
  scale_entry_->setToolTip("nm\u207b\u00b9 per pixel");
  QLabel* unit = place_label(this, "image_scale_unit", Style::Label, "nm\u207b\u00b9/px", 0,
                             scale_entry_->geometry().right() + gap_px, 0);
  connect(curve_button_, &QPushButton::clicked, this, &Image_Controls::curve_clicked);
  connect(flip_button_, &QPushButton::clicked, this, &Image_Controls::flip_clicked);
  connect(auto_button, &QPushButton::clicked, this, &Image_Controls::auto_clicked);
  connect(scale_entry_, &QLineEdit::editingFinished, this, [this] {
    // Leaving the entry untouched keeps the scale exact, not as rounded for showing.
    if (!scale_entry_->isModified()) {
      return;
    }
    scale_entry_->setModified(false);
    const Floating_Conversion typed = convert_floating(scale_entry_->text().toStdString());
    if (typed.status == Conversion_Status::Converted && std::isfinite(typed.value) &&
        typed.value > 0) {
      emit scale_typed(typed.value);
    } else {
      // A text that is no positive number leaves the scale as it was.
      scale_entry_->setText(QString::number(shown_scale_, 'g', shown_digits));
    }
  });
  resize(childrenRect().united(unit->geometry()).size());
  hide();
}

void Image_Controls::show_state(const Recorded_Pattern& recorded) {
  const std::string_view curve = curve_name(recorded.mapping.curve);
  curve_button_->setText(QString::fromUtf8(curve.data(), static_cast<qsizetype>(curve.size())));
  flip_button_->setChecked(recorded.calibration.flip);
  shown_scale_ = recorded.calibration.scale_nm_inv_per_px;
  scale_entry_->setText(QString::number(shown_scale_, 'g', shown_digits));
  scale_entry_->setModified(false);
  scale_entry_->setCursorPosition(0);
}

bool Image_Controls::centring() const {
  return centre_button_->isChecked();
}

void Image_Controls::end_centring() {
  centre_button_->setChecked(false);
}

}  // namespace orlenta
