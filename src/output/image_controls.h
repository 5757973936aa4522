// Output-window controls of a recorded pattern: curve, flip, Centre, Auto, scale (nm^-1/px).
#pragma once

#include <QWidget>

#include "figure/recorded_pattern.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orlenta {

// The controls of a recorded pattern in the output window, one row: the grey curve (a button
// that steps through log, gamma and linear), the horizontal flip, Centre (the next click on the
// canvas places the direct beam), Auto (the automatic indexing), and the scale in nm^-1 per
// pixel as an entry. Shown once a pattern is open.
class Image_Controls : public QWidget {
  Q_OBJECT

 public:
  explicit Image_Controls(QWidget* parent);

  // The curve, flip and scale of `recorded` in the controls.
  void show_state(const Recorded_Pattern& recorded);

  // Centre is on: the next click on the canvas places the direct beam.
  bool centring() const;
  // Centre goes off again, once the click has placed the beam.
  void end_centring();

 signals:
  void curve_clicked();
  void flip_clicked();
  void auto_clicked();
  // A positive scale typed and confirmed, nm^-1 per pixel.
  void scale_typed(double scale_nm_inv_per_px);

 private:
  QPushButton* curve_button_ = nullptr;
  QPushButton* flip_button_ = nullptr;
  QPushButton* centre_button_ = nullptr;
  QLineEdit* scale_entry_ = nullptr;
  double shown_scale_ = 0.0;
};

}  // namespace orlenta
