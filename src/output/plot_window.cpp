/*
 * Puts a plot in a window of its own, with a button that writes the same plot to a file. Painting
 * and saving both work from the one plot the window holds, so the file and the screen show the
 * same content.
 */
#include "output/plot_window.h"

#include <QPainter>
#include <QPushButton>
#include <optional>
#include <utility>

#include "figure/figure_resolution.h"
#include "widgets/handler_report.h"
#include "widgets/styles.h"

namespace orlenta {

namespace {

// Shows the plot at the screen's resolution.
class Plot_Canvas : public QWidget {
 public:
  Plot_Canvas(const Saved_Plot& plot, QWidget* parent) : QWidget(parent), plot_(plot) {
    resize(static_cast<int>(plot.width_in * screen_pixels_per_inch),
           static_cast<int>(plot.height_in * screen_pixels_per_inch));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    plot_.paint(painter, screen_pixels_per_inch);
  }

 private:
  // Held by reference, so the plot must stay in place for as long as the canvas can paint.
  const Saved_Plot& plot_;
};

constexpr int window_margin_px = 10;

}  // namespace

QStringList Plot_Window::save_filters() {
  return {"PNG files (*.png)", "SVG files (*.svg)", "PDF files (*.pdf)", "CSV files (*.csv)"};
}

Plot_Window::Plot_Window(Saved_Plot plot, const Plot_Window_Names& names, Dialogs& dialogs,
                         QWidget* parent)
    : QWidget(parent, Qt::Window),
      plot_(std::move(plot)),
      save_caption_(names.save_caption),
      dialogs_(dialogs) {
  setObjectName(names.window);
  setWindowTitle(names.title);
  // Closing the window deletes it, so it has to be created with new, and a pointer kept elsewhere
  // must notice the deletion.
  setAttribute(Qt::WA_DeleteOnClose);
  setStyleSheet(QStringLiteral("background-color: %1;").arg(window_background));
  // The canvas gets the member, not the constructor's parameter, which has been moved from and
  // ends with this call.
  auto* canvas = new Plot_Canvas(plot_, this);
  canvas->setObjectName(names.canvas);
  canvas->move(window_margin_px, window_margin_px);
  // QRect's bottom() is top + height - 1, hence the + 1: a canvas 400 px high placed at 10 has its
  // bottom at 409, and the button goes to 420.
  QPushButton* save_button =
      place_button(this, names.save_button, names.save_text, window_margin_px,
                   canvas->geometry().bottom() + 1 + window_margin_px);
  connect(save_button, &QPushButton::clicked, this, &Plot_Window::save);
  resize(canvas->width() + 2 * window_margin_px,
         save_button->geometry().bottom() + 1 + window_margin_px);
}

void Plot_Window::save() {
  const std::optional<QString> path =
      dialogs_.ask_save_path(this, save_caption_, "png", save_filters());
  if (!path) {
    return;
  }
  const Save_Outcome outcome = save_plot(plot_, *path);
  if (!outcome.ok) {
    report_failed_handler("save", outcome.error.toStdString());
    dialogs_.show_error(this, "Error", outcome.error);
  }
}

}  // namespace orlenta
