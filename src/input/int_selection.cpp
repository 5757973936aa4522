#include "input/int_selection.h"

#include <QRadioButton>

namespace orlenta {

Int_Selection::Int_Selection(QObject* parent, Whole value) : QObject(parent), value_(value) {}

void Int_Selection::bind(QRadioButton* button, Whole value) {
  button->setAutoExclusive(false);
  buttons_.emplace_back(button, value);
  // A click on a chosen button toggles it off on its own; setting the value shows it chosen again.
  connect(button, &QRadioButton::clicked, this, [this, value] { set_value(value); });
  button->setChecked(value == value_);
}

void Int_Selection::set_value(Whole value) {
  value_ = value;
  show_value();
}

void Int_Selection::show_value() {
  for (const auto& [button, value] : buttons_) {
    if (button) {
      button->setChecked(value == value_);
    }
  }
}

}  // namespace orlenta
