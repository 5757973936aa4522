#include "output/thickness_plot_window.h"

#include <QPainter>
#include <QPushButton>
#include <optional>

#include "figure/figure_resolution.h"
#include "figure/save_thickness_plot.h"
#include "widgets/handler_report.h"
#include "widgets/styles.h"

namespace orlenta {

namespace {

// Shows the plot at the screen's resolution.
class Thickness_Plot_Canvas : public QWidget {
 public:
  Thickness_Plot_Canvas(const Thickness_Plot& plot, QWidget* parent)
      : QWidget(parent), plot_(plot) {
    setObjectName("thickness_plot_canvas");
    resize(static_cast<int>(thickness_plot_width_in * screen_pixels_per_inch),
           static_cast<int>(thickness_plot_height_in * screen_pixels_per_inch));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paint_thickness_plot(painter, plot_, screen_pixels_per_inch);
  }

 private:
  const Thickness_Plot& plot_;
};

constexpr int window_margin_px = 10;

}  // namespace

QStringList Thickness_Plot_Window::save_filters() {
  return {"PNG files (*.png)", "SVG files (*.svg)", "PDF files (*.pdf)", "CSV files (*.csv)"};
}

Thickness_Plot_Window::Thickness_Plot_Window(Thickness_Plot plot, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), plot_(std::move(plot)), dialogs_(dialogs) {
  setObjectName("thickness_plot_window");
  setWindowTitle(QStringLiteral("I(t) ") + QString::fromStdString(plot_.title));
  setAttribute(Qt::WA_DeleteOnClose);
  setStyleSheet(QStringLiteral("background-color: %1;").arg(window_background));
  auto* canvas = new Thickness_Plot_Canvas(plot_, this);
  canvas->move(window_margin_px, window_margin_px);
  QPushButton* save_button = place_button(this, "thickness_save_button", "Save", window_margin_px,
                                          canvas->geometry().bottom() + 1 + window_margin_px);
  connect(save_button, &QPushButton::clicked, this, &Thickness_Plot_Window::save);
  resize(canvas->width() + 2 * window_margin_px,
         save_button->geometry().bottom() + 1 + window_margin_px);
}

void Thickness_Plot_Window::save() {
  const std::optional<QString> path =
      dialogs_.ask_save_path(this, "Save I(t)", "png", save_filters());
  if (!path) {
    return;
  }
  const Save_Outcome outcome = save_thickness_plot(plot_, *path);
  if (!outcome.ok) {
    report_failed_handler("save", outcome.error.toStdString());
    dialogs_.show_error(this, "Error", outcome.error);
  }
}

}  // namespace orlenta
