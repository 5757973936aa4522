// The output window's row of dynamical intensities: the switch, the thickness and I(t).
#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "dynamical/bloch_solution.h"
#include "figure/pattern_readout.h"
#include "physics/diffraction_result.h"
#include "session/parameter_state.h"
#include "structure/crystal_structure.h"
#include "structure/pattern_annotation.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;

namespace orlenta {

class Dynamical_Solver;

// The thickness the switch starts at, and the end of the slider and of the I(t) plot, nm.
inline constexpr double default_thickness_nm = 50.0;
inline constexpr int max_thickness_nm = 200;
// Thicknesses sampled by the I(t) plot, 0 to max_thickness_nm.
inline constexpr std::size_t thickness_plot_samples = 401;

// One row of a window with a crystal structure: Dynamical (off at first), the thickness in nm
// as an entry and a slider, and I(t). Switched on, it has the shown pass solved off the GUI
// thread and draws the spots by their dynamical intensities at the thickness; moving the
// thickness evaluates that solution again without solving.
class Dynamical_Controls : public QWidget {
  Q_OBJECT

 public:
  Dynamical_Controls(const Crystal_Structure& structure, QWidget* parent);

  // The pass whose pattern is shown: solved anew, when the switch is on, for a zone not solved.
  void show_pass(const Parameter_State& state);

  bool on() const;
  double thickness_nm() const { return thickness_nm_; }
  Dynamical_Solver& solver() const { return *solver_; }

  // With the switch on and the shown pass solved: the spots of `result` as drawn at the
  // thickness; otherwise nothing, and the kinematic drawing stands.
  std::optional<Dynamical_Spots> spots(const Diffraction_Result& result,
                                       const Pattern_Annotation& kinematic) const;

 signals:
  // The drawing changed: switched, another thickness, or a solution came.
  void changed();
  void plot_clicked();
  void failed(const QString& reason);

 private:
  void set_thickness(double thickness_nm);
  void show_enabled();

  Dynamical_Solver* solver_ = nullptr;
  std::optional<Parameter_State> pass_;
  QCheckBox* switch_ = nullptr;
  QLineEdit* thickness_entry_ = nullptr;
  QSlider* thickness_slider_ = nullptr;
  QPushButton* plot_button_ = nullptr;
  double thickness_nm_ = default_thickness_nm;
  mutable std::vector<double> intensities_;
};

}  // namespace orlenta
