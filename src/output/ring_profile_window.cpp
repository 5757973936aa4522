#include "output/ring_profile_window.h"

#include <QPainter>
#include <utility>

#include "figure/figure_resolution.h"

namespace orlenta {

Ring_Profile_Window::Ring_Profile_Window(Ring_Profile_Plot plot, QWidget* parent)
    : QWidget(parent, Qt::Window), plot_(std::move(plot)) {
  setObjectName("ring_profile_window");
  setWindowTitle(QStringLiteral("Ring profile ") + QString::fromStdString(plot_.title));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(static_cast<int>(ring_profile_width_in * screen_pixels_per_inch),
         static_cast<int>(ring_profile_height_in * screen_pixels_per_inch));
}

void Ring_Profile_Window::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint_ring_profile(painter, plot_, screen_pixels_per_inch);
}

}  // namespace orlenta
