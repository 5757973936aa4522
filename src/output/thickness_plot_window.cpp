#include "output/thickness_plot_window.h"

#include <utility>

#include "figure/save_thickness_plot.h"

namespace orlenta {

Thickness_Plot_Window::Thickness_Plot_Window(Thickness_Plot plot, Dialogs& dialogs, QWidget* parent)
    : Thickness_Plot_Window(std::make_unique<const Thickness_Plot>(std::move(plot)), dialogs,
                            parent) {}

// The plot lives on the heap, so the base's painter can read it before plot_ holds it.
Thickness_Plot_Window::Thickness_Plot_Window(std::unique_ptr<const Thickness_Plot> plot,
                                             Dialogs& dialogs, QWidget* parent)
    : Plot_Window(saved_thickness_plot(*plot),
                  {"thickness_plot_window", "thickness_plot_canvas",
                   QStringLiteral("I(t) ") + QString::fromStdString(plot->title),
                   "thickness_save_button", "Save", "Save I(t)"},
                  dialogs, parent),
      plot_(std::move(plot)) {}

}  // namespace orlenta
