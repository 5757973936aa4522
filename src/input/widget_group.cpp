/*
 * Deletes whichever of the group's widgets Qt has not already destroyed.
 */
#include "input/widget_group.h"

namespace orlenta {

Widget_Group::~Widget_Group() {
  for (const QPointer<QWidget>& widget : widgets_) {
    delete widget.data();
  }
}

}  // namespace orlenta
