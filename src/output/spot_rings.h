// Rings over the canvas around the spots a chosen indexing matched.
#pragma once

#include <QWidget>
#include <vector>

#include "figure/figure.h"
#include "physics/diffraction_result.h"

namespace orlenta {

// Rings around spots of a figure, painted over the canvas that shows it: the spots a chosen
// indexing matched. It lies on the canvas only, so a saved figure never carries the rings; it
// lets every pointer event through to the canvas.
class Spot_Rings : public QWidget {
  Q_OBJECT

 public:
  // `centres` in mm, in the figure's data coordinates; the widget covers `canvas`.
  Spot_Rings(const Figure& figure, double pixels_per_inch, std::vector<Spot> centres,
             QWidget* canvas);

  // The ring centres in the canvas's pixels.
  std::vector<QPointF> pixel_centres() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Figure figure_;
  double pixels_per_inch_;
  std::vector<Spot> centres_;
};

}  // namespace orlenta
