#include "output/figure_canvas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <utility>

#include "figure/figure_renderer.h"

namespace orlenta {
namespace {

constexpr double ring_width_px = 2.0;
// A red that stands out from the black and grey of the figure.
QColor ring_colour() {
  return {200, 20, 20};
}

}  // namespace

Figure_Canvas::Figure_Canvas(Figure figure, double pixels_per_inch, QWidget* parent)
    : QWidget(parent), figure_(std::move(figure)), pixels_per_inch_(pixels_per_inch) {
  setFixedSize(static_cast<int>(std::lround(figure_.width_in * pixels_per_inch_)),
               static_cast<int>(std::lround(figure_.height_in * pixels_per_inch_)));
  // The readout follows the pointer without a button held; a click gives the focus that Esc
  // needs, without putting the canvas into the tab order of the buttons.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
}

void Figure_Canvas::set_figure(Figure figure) {
  figure_ = std::move(figure);
  rings_.clear();
  update();
}

void Figure_Canvas::set_rings(std::vector<Selection_Ring> rings) {
  if (rings == rings_) {
    return;
  }
  rings_ = std::move(rings);
  update();
}

void Figure_Canvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint_figure(painter, figure_, pixels_per_inch_);
  if (rings_.empty()) {
    return;
  }
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(ring_colour(), ring_width_px));
  painter.setBrush(Qt::NoBrush);
  for (const Selection_Ring& ring : rings_) {
    painter.drawEllipse(ring.centre, ring.radius, ring.radius);
  }
}

void Figure_Canvas::mouseMoveEvent(QMouseEvent* event) {
  if (press_ &&
      (event->position() - *press_).manhattanLength() >= QApplication::startDragDistance()) {
    moved_ = true;
  }
  emit pointer_moved(event->position());
  QWidget::mouseMoveEvent(event);
}

void Figure_Canvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    press_ = event->position();
    moved_ = false;
  }
  QWidget::mousePressEvent(event);
}

void Figure_Canvas::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && press_) {
    const QPointF from = *press_;
    press_.reset();
    // A release away from the press is a drag even when no move event reported the way.
    if (moved_ ||
        (event->position() - from).manhattanLength() >= QApplication::startDragDistance()) {
      emit dragged(from, event->position());
    } else {
      emit clicked(from);
    }
  }
  QWidget::mouseReleaseEvent(event);
}

void Figure_Canvas::leaveEvent(QEvent* event) {
  emit pointer_left();
  QWidget::leaveEvent(event);
}

void Figure_Canvas::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    emit escape_pressed();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace orlenta
