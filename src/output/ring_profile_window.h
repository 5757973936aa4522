// The ring profile plot's own window: the plot and its Save button.
#pragma once

#include <QWidget>
#include <memory>

#include "figure/ring_profile_plot.h"
#include "output/plot_window.h"
#include "widgets/dialogs.h"

namespace orlenta {

// The plot's window, with a Save button below it that asks for a name through `dialogs`.
class Ring_Profile_Window : public Plot_Window {
  Q_OBJECT

 public:
  Ring_Profile_Window(Ring_Profile_Plot plot, Dialogs& dialogs, QWidget* parent);

  const Ring_Profile_Plot& plot() const { return *plot_; }

 private:
  Ring_Profile_Window(std::unique_ptr<const Ring_Profile_Plot> plot, Dialogs& dialogs,
                      QWidget* parent);

  std::unique_ptr<const Ring_Profile_Plot> plot_;
};

}  // namespace orlenta
