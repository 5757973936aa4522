/*
 * Turns the switch and the thickness into spots drawn by dynamical intensity. Switching on, or
 * showing a pass while on, hands the pass to the solver, which answers later by signal; each
 * changed() is the cue to call spots() again, which gives nothing until a solution is there.
 * thickness_nm_ holds the exact thickness, while the slider holds it in whole nm and the entry may
 * show it rounded.
 */
#include "output/dynamical_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>

#include "base/text_to_number.h"
#include "dynamical/dynamical_annotation.h"
#include "output/dynamical_solver.h"
#include "widgets/styles.h"

namespace orlenta {

namespace {

constexpr int thickness_entry_chars = 5;
constexpr int gap_px = 5;
constexpr int slider_width_px = 130;
constexpr int shown_digits = 4;  // significant digits of a thickness shown

}  // namespace

Dynamical_Controls::Dynamical_Controls(const Crystal_Structure& structure, QWidget* parent)
    : QWidget(parent) {
  setObjectName("dynamical_controls");
  solver_ = new Dynamical_Solver(structure, this);
  // Made first because its height sets that of the row; it is moved to the right end once the
  // slider has its place.
  plot_button_ = place_button(this, "thickness_plot_button", "I(t)", 0, 0);
  const int row_height = plot_button_->height();

  switch_ = new QCheckBox("Dynamical", this);
  switch_->setObjectName("dynamical_switch");
  apply_style(*switch_, Style::Radio);
  switch_->setToolTip("Spots by their dynamical intensities (Bloch waves) at the thickness");
  switch_->resize(switch_->sizeHint().width(), row_height);
  place_widget(switch_, 0, 0);
  QLabel* caption = place_label(this, "thickness_caption", Style::Label, "Thickness", 0,
                                switch_->geometry().right() + 2 * gap_px, 0);
  thickness_entry_ =
      place_entry(this, "thickness_entry", thickness_entry_chars,
                  caption->geometry().right() + gap_px, 0, QString::number(thickness_nm_));
  QLabel* unit = place_label(this, "thickness_unit", Style::Label, "nm", 0,
                             thickness_entry_->geometry().right() + gap_px, 0);
  thickness_slider_ = new QSlider(Qt::Horizontal, this);
  thickness_slider_->setObjectName("thickness_slider");
  thickness_slider_->setRange(0, max_thickness_nm);
  thickness_slider_->setValue(static_cast<int>(thickness_nm_));
  thickness_slider_->resize(slider_width_px, row_height);
  place_widget(thickness_slider_, unit->geometry().right() + gap_px, 0);
  plot_button_->move(thickness_slider_->geometry().right() + 2 * gap_px, 0);
  plot_button_->setToolTip("The selected spots' intensities against thickness");

  connect(switch_, &QCheckBox::toggled, this, [this](bool on) {
    // Switched on before any pass was shown, there is nothing to solve yet; show_pass then starts
    // the solving.
    if (on && pass_) {
      solver_->solve(*pass_);
    }
    show_enabled();
    emit changed();
  });
  connect(thickness_slider_, &QSlider::valueChanged, this, [this](int value) {
    set_thickness(value);
    thickness_entry_->setText(QString::number(value));
    thickness_entry_->setModified(false);
  });
  connect(thickness_entry_, &QLineEdit::editingFinished, this, [this] {
    // editingFinished also comes when the entry merely loses the focus. A thickness of 12.3456
    // shown as 12.35 would otherwise be read back as 12.35.
    if (!thickness_entry_->isModified()) {
      return;
    }
    thickness_entry_->setModified(false);
    const Floating_Conversion typed = convert_floating(thickness_entry_->text().toStdString());
    // The comparisons are negated so that NaN, which fails both, is refused as well.
    if (typed.status != Conversion_Status::Converted || !(typed.value >= 0) ||
        !(typed.value <= max_thickness_nm)) {
      // A text that is no thickness on the slider's scale leaves the thickness as it was.
      thickness_entry_->setText(QString::number(thickness_nm_, 'g', shown_digits));
      return;
    }
    {
      // Typing 33.4 puts the slider at 33. Unblocked, its valueChanged would make the thickness 33
      // and overwrite the typed text.
      const QSignalBlocker quiet(thickness_slider_);
      thickness_slider_->setValue(static_cast<int>(std::lround(typed.value)));
    }
    set_thickness(typed.value);
  });
  connect(plot_button_, &QPushButton::clicked, this, &Dynamical_Controls::plot_clicked);
  connect(solver_, &Dynamical_Solver::solved, this, [this] {
    show_enabled();
    emit changed();
  });
  connect(solver_, &Dynamical_Solver::failed, this, [this](const QString& reason) {
    // Unchecking runs the toggled handler first, so the controls are disabled and changed() is
    // sent before failed().
    switch_->setChecked(false);
    emit failed(reason);
  });
  resize(childrenRect().size());
  show_enabled();
}

void Dynamical_Controls::show_pass(const Parameter_State& state) {
  // Remembered even while the switch is off, for the toggled handler to solve later.
  pass_ = state;
  if (on()) {
    solver_->solve(state);
    // Follows solve(), which drops the old solution when the zone is new; I(t) is then disabled
    // until the next one comes.
    show_enabled();
  }
}

bool Dynamical_Controls::on() const {
  return switch_->isChecked();
}

std::optional<Dynamical_Spots> Dynamical_Controls::spots(
    const Diffraction_Result& result, const Pattern_Annotation& kinematic) const {
  const Bloch_Solution* solution = solver_->solution();
  if (!on() || !solution) {
    return std::nullopt;
  }
  // Fills the shared buffer that the beam indices below point into, so it has to come before they
  // are used.
  solution->intensities_at(thickness_nm_, intensities_);
  Dynamical_Spots spots;
  spots.thickness_nm = thickness_nm_;
  const std::vector<std::optional<std::size_t>> beams = spot_beams(result, *solution);
  spots.drawn = dynamical_annotation(kinematic, beams, intensities_);
  for (const std::optional<std::size_t>& beam : beams) {
    // A spot without a beam in the solution gets an empty intensity, not 0, and the list stays
    // parallel to beams.
    spots.intensity.push_back(beam ? std::optional(intensities_[*beam]) : std::nullopt);
  }
  return spots;
}

void Dynamical_Controls::set_thickness(double thickness_nm) {
  if (thickness_nm == thickness_nm_) {
    return;
  }
  thickness_nm_ = thickness_nm;
  // While off, the thickness is kept but the drawing does not depend on it, so no signal is sent.
  if (on()) {
    emit changed();
  }
}

void Dynamical_Controls::show_enabled() {
  thickness_entry_->setEnabled(on());
  thickness_slider_->setEnabled(on());
  plot_button_->setEnabled(on() && solver_->solution() != nullptr);
}

}  // namespace orlenta
