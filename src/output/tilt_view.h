// The Tilt view: the holder's profile and angles, and the stereogram of the zones within reach.
#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "figure/stereogram_painter.h"
#include "figure/tilt_source.h"
#include "indexing/zone_identification.h"
#include "tilt/holder.h"
#include "tilt/stereogram.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSettings;

namespace orlenta {

// The profile kept between runs in `settings` (the defaults where it holds none or a value out
// of the rules), and its writing back.
Holder_Profile stored_holder_profile(QSettings& settings);
void store_holder_profile(QSettings& settings, const Holder_Profile& profile);

// Paints a stereogram figure at screen resolution and reports the pointer over it.
class Stereogram_Canvas : public QWidget {
  Q_OBJECT

 public:
  explicit Stereogram_Canvas(QWidget* parent);
  const Stereogram_Figure& figure() const { return figure_; }
  void set_figure(Stereogram_Figure figure);
  // Rings the pole at this place of the figure's poles, or none.
  void set_highlighted(std::optional<std::size_t> pole);

 signals:
  void pointer_moved(QPointF position);
  void clicked(QPointF position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Stereogram_Figure figure_;
};

// A window with the microscope profile (phi, the two signs, the two limits, kept in the
// application's QSettings), the holder's current alpha and beta as typed, where the
// orientation comes from, and the stereogram around the beam. Hovering a pole tells its angles
// and its angle from the beam; clicking one asks for its zone (zone_chosen) and, when the
// holder reaches it, moves the holder there: the zone comes to the centre. A crystal tilt
// typed (degrees about the pattern's x, then y axis) asks for the pattern tilted so
// (crystal_tilt_chosen).
class Tilt_View : public QWidget {
  Q_OBJECT

 public:
  Tilt_View(Tilt_Setup setup, QWidget* parent);

  const Stereogram_Figure& figure() const;
  QString source_text() const;
  QString hover_text() const;
  Holder_Profile profile() const { return profile_; }
  Holder_Angles current() const { return current_; }
  // The pointer at `device` (stereogram canvas pixels); a click there.
  void hover(QPointF device);
  void click(QPointF device);

 signals:
  void zone_chosen(const Stereogram_Pole& pole, const Zone_Axis& from);
  void crystal_tilt_chosen(Crystal_Tilt tilt);

 private:
  // Reads the fields; valid ones are kept (the profile also in the settings), an invalid one is
  // named in the source line. Then the stereogram is drawn afresh.
  void read_fields();
  // Reads the crystal tilt; a valid one is asked for, an invalid one named in the source line.
  void read_crystal_tilt();
  void redraw();
  // The query of the orientation known, the holder's profile and its angles now.
  Tilt_Query query() const;

  Tilt_Setup setup_;
  Holder_Profile profile_;
  Holder_Angles current_;
  QLineEdit* axis_edit_ = nullptr;
  QComboBox* alpha_sign_box_ = nullptr;
  QComboBox* beta_sign_box_ = nullptr;
  QLineEdit* alpha_limit_edit_ = nullptr;
  QLineEdit* beta_limit_edit_ = nullptr;
  QLineEdit* alpha_edit_ = nullptr;
  QLineEdit* beta_edit_ = nullptr;
  QLineEdit* tilt_x_edit_ = nullptr;
  QLineEdit* tilt_y_edit_ = nullptr;
  QLabel* source_label_ = nullptr;
  QLabel* hover_label_ = nullptr;
  Stereogram_Canvas* canvas_ = nullptr;
};

// The readout line's text for a pole chosen in the Tilt view, in four indices when asked.
std::string tilt_readout_text(const Stereogram_Pole& pole, const Zone_Axis& from, bool four_index);

}  // namespace orlenta
