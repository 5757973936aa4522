// Output-window controls of a ring calibration: Calibrate and Profile ..., one above the other.
#pragma once

#include <QWidget>

namespace orlenta {

// Calibrate (the recording calibrated on the rings of the pass's crystal as a standard) and,
// below it, Profile ... (the calibration of a profile kept earlier laid on the recording).
// Shown once a recorded pattern is open.
class Calibration_Controls : public QWidget {
  Q_OBJECT

 public:
  explicit Calibration_Controls(QWidget* parent);

 signals:
  void calibrate_clicked();
  void profile_clicked();
};

}  // namespace orlenta
