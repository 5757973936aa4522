// Widgets made by one press of an OK button, deleted when a later press supersedes them.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

namespace orlenta {

// The widgets that one press of an OK button made. When a later press supersedes them they are
// deleted rather than left beneath the new ones, so that repeated presses do not pile up widgets.
class Widget_Group {
 public:
  Widget_Group() = default;
  Widget_Group(const Widget_Group&) = delete;
  Widget_Group& operator=(const Widget_Group&) = delete;
  ~Widget_Group();

  template <typename W>
  W* add(W* widget) {
    widgets_.emplace_back(widget);
    return widget;
  }

 private:
  std::vector<QPointer<QWidget>> widgets_;
};

}  // namespace orlenta
