// Widget that shows a figure on screen and reports the pointer, clicks and drags.
#pragma once

#include <QPointF>
#include <QWidget>
#include <optional>
#include <vector>

#include "figure/figure.h"
#include "figure/pattern_readout.h"

class QKeyEvent;
class QMouseEvent;

namespace orlenta {

// Shows a figure on screen, painted by the same renderer that writes the image files. The
// widget is exactly as large as the figure at its resolution: 6 x 6 inches at 100 pixels per
// inch give 600 x 600 pixels. It reports the pointer, clicks and drags, and draws selection
// rings over the figure; the rings belong to the screen only, never to the figure.
class Figure_Canvas : public QWidget {
  Q_OBJECT

 public:
  Figure_Canvas(Figure figure, double pixels_per_inch, QWidget* parent);

  const Figure& figure() const { return figure_; }
  double pixels_per_inch() const { return pixels_per_inch_; }

  // Shows another figure; the selection rings of the one before are dropped.
  void set_figure(Figure figure);

  void set_rings(std::vector<Selection_Ring> rings);
  const std::vector<Selection_Ring>& rings() const { return rings_; }

 signals:
  // Positions in the canvas's pixels, which are the device units of the figure painted on it.
  void pointer_moved(QPointF position);
  void pointer_left();
  // A left press and release with the pointer kept within the platform's drag distance.
  void clicked(QPointF position);
  // A left press at `from` released at `to` after the pointer moved further than that.
  void dragged(QPointF from, QPointF to);
  void escape_pressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Figure figure_;
  double pixels_per_inch_;
  std::vector<Selection_Ring> rings_;
  std::optional<QPointF> press_;  // where the left button went down, while it is held
  bool moved_ = false;            // the held pointer left the drag distance of the press
};

}  // namespace orlenta
