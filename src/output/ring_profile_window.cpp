#include "output/ring_profile_window.h"

#include <QPainter>
#include <QPushButton>
#include <optional>
#include <utility>

#include "figure/figure_resolution.h"
#include "figure/save_ring_profile.h"
#include "widgets/handler_report.h"
#include "widgets/styles.h"

namespace orlenta {

namespace {

// Shows the plot at the screen's resolution.
class Ring_Profile_Canvas : public QWidget {
 public:
  Ring_Profile_Canvas(const Ring_Profile_Plot& plot, QWidget* parent)
      : QWidget(parent), plot_(plot) {
    setObjectName("ring_profile_canvas");
    resize(static_cast<int>(ring_profile_width_in * screen_pixels_per_inch),
           static_cast<int>(ring_profile_height_in * screen_pixels_per_inch));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paint_ring_profile(painter, plot_, screen_pixels_per_inch);
  }

 private:
  const Ring_Profile_Plot& plot_;
};

constexpr int window_margin_px = 10;

}  // namespace

QStringList Ring_Profile_Window::save_filters() {
  return {"PNG files (*.png)", "SVG files (*.svg)", "PDF files (*.pdf)", "CSV files (*.csv)"};
}

Ring_Profile_Window::Ring_Profile_Window(Ring_Profile_Plot plot, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), plot_(std::move(plot)), dialogs_(dialogs) {
  setObjectName("ring_profile_window");
  setWindowTitle(QStringLiteral("Ring profile ") + QString::fromStdString(plot_.title));
  setAttribute(Qt::WA_DeleteOnClose);
  setStyleSheet(QStringLiteral("background-color: %1;").arg(window_background));
  auto* canvas = new Ring_Profile_Canvas(plot_, this);
  canvas->move(window_margin_px, window_margin_px);
  QPushButton* save_button =
      place_button(this, "ring_profile_save_button", "Save ...", window_margin_px,
                   canvas->geometry().bottom() + 1 + window_margin_px);
  connect(save_button, &QPushButton::clicked, this, &Ring_Profile_Window::save);
  resize(canvas->width() + 2 * window_margin_px,
         save_button->geometry().bottom() + 1 + window_margin_px);
}

void Ring_Profile_Window::save() {
  const std::optional<QString> path =
      dialogs_.ask_save_path(this, "Save Ring Profile", "png", save_filters());
  if (!path) {
    return;
  }
  const Save_Outcome outcome = save_ring_profile(plot_, *path);
  if (!outcome.ok) {
    report_failed_handler("save", outcome.error.toStdString());
    dialogs_.show_error(this, "Error", outcome.error);
  }
}

}  // namespace orlenta
