// The I(t) plot's own window: the plot and its Save button.
#pragma once

#include <QWidget>
#include <memory>

#include "figure/thickness_plot.h"
#include "output/plot_window.h"
#include "widgets/dialogs.h"

namespace orlenta {

// The plot's window, with a Save button below it that asks for a name through `dialogs`.
class Thickness_Plot_Window : public Plot_Window {
  Q_OBJECT

 public:
  Thickness_Plot_Window(Thickness_Plot plot, Dialogs& dialogs, QWidget* parent);

  const Thickness_Plot& plot() const { return *plot_; }

 private:
  Thickness_Plot_Window(std::unique_ptr<const Thickness_Plot> plot, Dialogs& dialogs,
                        QWidget* parent);

  std::unique_ptr<const Thickness_Plot> plot_;
};

}  // namespace orlenta
