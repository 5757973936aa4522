// The ring profile plot's own window.
#pragma once

#include <QWidget>

#include "figure/ring_profile_plot.h"

namespace orlenta {

// A window that shows a ring profile plot at the screen's resolution.
class Ring_Profile_Window : public QWidget {
  Q_OBJECT

 public:
  Ring_Profile_Window(Ring_Profile_Plot plot, QWidget* parent);

  const Ring_Profile_Plot& plot() const { return plot_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Ring_Profile_Plot plot_;
};

}  // namespace orlenta
