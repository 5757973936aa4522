// An integer shared by a group of radio buttons, each carrying a value.
#pragma once

#include <QObject>
#include <QPointer>
#include <utility>
#include <vector>

#include "base/number.h"

class QRadioButton;

namespace orlenta {

// An integer shared by a group of radio buttons, each carrying a value of its own. A click sets
// the integer to the button's value; every button whose value equals the integer shows as
// chosen, so several buttons may show at once and a value that no button carries shows none.
class Int_Selection : public QObject {
 public:
  Int_Selection(QObject* parent, Whole value);

  // Ties `button` (not auto-exclusive) to the selection with `value`.
  void bind(QRadioButton* button, Whole value);

  Whole value() const { return value_; }
  void set_value(Whole value);

 private:
  void show_value();

  Whole value_;
  std::vector<std::pair<QPointer<QRadioButton>, Whole>> buttons_;
};

}  // namespace orlenta
