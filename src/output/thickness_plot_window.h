// The I(t) plot's own window: the plot and its Save button.
#pragma once

#include <QStringList>
#include <QWidget>

#include "figure/thickness_plot.h"
#include "widgets/dialogs.h"

namespace orlenta {

// A window with the plot and a Save button that asks for a name through `dialogs`.
class Thickness_Plot_Window : public QWidget {
  Q_OBJECT

 public:
  // The save dialog's file-type choices, in the order offered.
  static QStringList save_filters();

  Thickness_Plot_Window(Thickness_Plot plot, Dialogs& dialogs, QWidget* parent);

  const Thickness_Plot& plot() const { return plot_; }
  // Save: asks for a name and writes the plot there; a failure gives the error box.
  void save();

 private:
  Thickness_Plot plot_;
  Dialogs& dialogs_;
};

}  // namespace orlenta
