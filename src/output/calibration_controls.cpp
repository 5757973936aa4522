/*
 * Builds a column of two buttons that starts hidden and passes their clicks on as its own signals,
 * doing no calibration itself.
 */
#include "output/calibration_controls.h"

#include <QPushButton>
#include <algorithm>

#include "widgets/styles.h"

namespace orlenta {

namespace {

constexpr int gap_px = 5;

}  // namespace

Calibration_Controls::Calibration_Controls(QWidget* parent) : QWidget(parent) {
  setObjectName("calibration_controls");
  QPushButton* calibrate = place_button(this, "calibrate_button", "Calibrate", 0, 0);
  calibrate->setToolTip("Calibrate the camera on the rings of the pass's crystal as a standard");
  // QRect::bottom() is the last pixel row inside, hence the + 1: a first button 24 px high ends at
  // 23 and this one starts at 29.
  QPushButton* profile = place_button(this, "calibration_profile_button", "Profile ...", 0,
                                      calibrate->geometry().bottom() + 1 + gap_px);
  profile->setToolTip("Lay the calibration of a kept profile on the image");
  // One width for both, so that they line up along the window's right edge.
  const int width = std::max(calibrate->width(), profile->width());
  calibrate->resize(width, calibrate->height());
  profile->resize(width, profile->height());
  connect(calibrate, &QPushButton::clicked, this, &Calibration_Controls::calibrate_clicked);
  connect(profile, &QPushButton::clicked, this, &Calibration_Controls::profile_clicked);
  // Has to follow the resizing above, or the widened button would be clipped.
  resize(childrenRect().size());
  hide();
}

}  // namespace orlenta
