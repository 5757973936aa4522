// A plot's own window: the plot at the screen's resolution and a Save button below it.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "figure/save_plot.h"
#include "widgets/dialogs.h"

namespace orlenta {

// What a plot window is called: its object names, its title, its Save button's text and the
// save dialog's caption.
struct Plot_Window_Names {
  QString window;
  QString canvas;
  QString title;
  QString save_button;
  QString save_text;
  QString save_caption;
};

// The window of one plot; Save asks for a name through `dialogs` and writes the plot there.
class Plot_Window : public QWidget {
  Q_OBJECT

 public:
  // The save dialog's file-type choices, in the order offered.
  static QStringList save_filters();

  // Save: asks for a name and writes the plot there; a failure gives the error box.
  void save();

 protected:
  // `plot` paints what the window shows and is what Save writes; what it reads must outlive
  // the window.
  Plot_Window(Saved_Plot plot, const Plot_Window_Names& names, Dialogs& dialogs, QWidget* parent);

 private:
  Saved_Plot plot_;
  QString save_caption_;
  Dialogs& dialogs_;
};

}  // namespace orlenta
