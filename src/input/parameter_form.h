// Stage 3 of the input window: the entries of the parameters, the switches and RUN.
#pragma once

#include <QPointer>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "input/int_selection.h"
#include "input/widget_group.h"
#include "session/parameter_acceptance.h"
#include "session/parameter_state.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace orlenta {

// Stage 3 of the input window as one press of stage-2 OK builds it into the form band
// (y 370 to 680): blank labels over rows 400 to 630, the "Lattice Constant" heading, the
// lattice-constant rows of the lattice system, the beam, voltage, camera, deviation and order
// rows, the three On/Off switches (four with the 4-Index switch of a cell on hexagonal axes),
// RUN, and the Kikuchi switch and the Rings check box beside the heading. Entries open with the
// field text of their _last copies; the switches with midx, gl, extinct, fidx, kikuchi and rings.
// Enter in an entry presses RUN.
class Parameter_Form {
 public:
  Parameter_Form(QWidget* window, const Parameter_State& state);

  // The whole text of an entry; nothing where this form has no such entry (a constant that
  // its lattice system fixes or ties to another).
  std::optional<std::string> entry_text(Entry entry) const;

  // The switches, 1 on, 0 off.
  Whole miller_index() const { return selectionidx_->value(); }
  Whole grid_line() const { return selectiongl_->value(); }
  Whole extinct_spot() const { return selectionext_->value(); }
  Whole kikuchi() const { return selectionkikuchi_->value(); }
  Whole rings() const;
  // Four-index notation; nothing where the form has no such switch (a cell not on hexagonal
  // axes), so that the choice made for such a cell is kept.
  std::optional<Whole> four_index() const;

  QPushButton* run_button() const { return run_button_; }

 private:
  void build_lattice_rows(QWidget* window, const Parameter_State& state);
  void build_common_rows(QWidget* window, const Parameter_State& state);
  std::unique_ptr<Int_Selection> build_switch(QWidget* window, const char* caption_name,
                                              const char* caption, int caption_x, int y,
                                              const char* on_name, int on_x, const char* off_name,
                                              int off_x, Whole value);
  void place_entry_of(QWidget* window, Entry entry, int width_chars, int x, int y,
                      const std::string& text);

  std::unique_ptr<Int_Selection> selectionidx_;
  std::unique_ptr<Int_Selection> selectiongl_;
  std::unique_ptr<Int_Selection> selectionext_;
  std::unique_ptr<Int_Selection> selectionfidx_;
  std::unique_ptr<Int_Selection> selectionkikuchi_;
  QPointer<QCheckBox> rings_box_;
  std::array<QPointer<QLineEdit>, 13> entries_{};  // indexed by Entry
  Widget_Group widgets_;
  QPushButton* run_button_ = nullptr;
};

}  // namespace orlenta
