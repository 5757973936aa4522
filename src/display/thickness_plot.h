#pragma once
// The I(t) plot: beam intensities against thickness, on screen and in files.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

#include "display/save_figure.h"
#include "dynamical/thickness_curves.h"
#include "widgets/dialogs.h"

class QPainter;

namespace orlenta {

// The curves with their legend texts, "(h k l)", and the plot's title.
struct Thickness_Plot {
  Thickness_Curves curves;
  std::vector<std::string> labels;  // one a curve
  std::string title;
};

// The plot's size, inches; the screen shows it at screen_pixels_per_inch.
inline constexpr double thickness_plot_width_in = 6.0;
inline constexpr double thickness_plot_height_in = 4.0;

// Paints the plot (axes with ticks, one line a curve, the legend) with its top-left corner at
// the painter's origin, at `dots_per_inch` device units per inch; sizes in points scale with
// the resolution, so every resolution gives the same picture.
void paint_thickness_plot(QPainter& painter, const Thickness_Plot& plot, double dots_per_inch);

// The values as CSV: "thickness_nm" and a column a curve named by its label, a row a thickness.
std::string thickness_csv(const Thickness_Plot& plot);

// Writes the plot in the format of the path's extension: .png (at `dots_per_inch`), .svg, .pdf
// or .csv; the file is replaced only when complete.
Save_Outcome save_thickness_plot(const Thickness_Plot& plot, const QString& path,
                                 double dots_per_inch = saved_dots_per_inch);

// A window with the plot and a Save button that asks for a name through `dialogs`.
class Thickness_Plot_Window : public QWidget {
  Q_OBJECT

 public:
  // The save dialog's file-type choices, in the order offered.
  static QStringList save_filters();

  Thickness_Plot_Window(Thickness_Plot plot, Dialogs& dialogs, QWidget* parent);

  const Thickness_Plot& plot() const { return plot_; }
  void save();

 private:
  Thickness_Plot plot_;
  Dialogs& dialogs_;
};

}  // namespace orlenta
