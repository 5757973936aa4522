#pragma once

#include <QWidget>

#include "display/figure.h"

namespace orlenta {

// Shows a figure on screen, painted by the same renderer that writes the image files. The
// widget is exactly as large as the figure at its resolution: 6 x 6 inches at 100 pixels per
// inch give 600 x 600 pixels.
class Figure_Canvas : public QWidget {
  Q_OBJECT

 public:
  Figure_Canvas(Figure figure, double pixels_per_inch, QWidget* parent);

  const Figure& figure() const { return figure_; }
  double pixels_per_inch() const { return pixels_per_inch_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Figure figure_;
  double pixels_per_inch_;
};

}  // namespace orlenta
