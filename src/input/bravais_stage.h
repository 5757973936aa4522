// Stage 2 of the input window: the Bravais lattice buttons and their OK.
#pragma once

#include <memory>

#include "base/number.h"
#include "input/int_selection.h"
#include "input/widget_group.h"

class QPushButton;
class QWidget;

namespace orlenta {

// Stage 2 of the input window as one press of stage-1 OK builds it: blank labels over rows 240
// and 270, the "Bravais Lattice" heading, the eight lattice buttons on a selection of their own
// (only those of the lattice system placed) and the stage-2 OK, whose handler reads exactly
// this selection.
class Bravais_Stage {
 public:
  Bravais_Stage(QWidget* window, Whole system_no, Whole bravais);

  const Int_Selection& selection() const { return *selectionb_; }
  QPushButton* ok_button() const { return ok_button2_; }

 private:
  std::unique_ptr<Int_Selection> selectionb_;
  Widget_Group widgets_;
  QPushButton* ok_button2_ = nullptr;
};

}  // namespace orlenta
