// The ring profile plot's own window: the plot and its Save button.
#pragma once

#include <QStringList>
#include <QWidget>

#include "figure/ring_profile_plot.h"
#include "widgets/dialogs.h"

namespace orlenta {

// A window that shows a ring profile plot at the screen's resolution, with a Save button below
// it that asks for a name through `dialogs`.
class Ring_Profile_Window : public QWidget {
  Q_OBJECT

 public:
  // The save dialog's file-type choices, in the order offered.
  static QStringList save_filters();

  Ring_Profile_Window(Ring_Profile_Plot plot, Dialogs& dialogs, QWidget* parent);

  const Ring_Profile_Plot& plot() const { return plot_; }
  // Save: asks for a name and writes the plot there; a failure gives the error box.
  void save();

 private:
  Ring_Profile_Plot plot_;
  Dialogs& dialogs_;
};

}  // namespace orlenta
