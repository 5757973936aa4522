/*
 * Packs a thickness plot into a Saved_Plot whose callbacks paint it or build its CSV text from the
 * referenced plot when called.
 */
#include "figure/save_thickness_plot.h"

#include <QPainter>
#include <cstdio>

namespace orlenta {

std::string thickness_csv(const Thickness_Plot& plot) {
  std::string text = "thickness_nm";
  for (const std::string& label : plot.labels) {
    text += ",\"" + label + "\"";
  }
  text += "\n";
  // Large enough for the longest result: a comma, nine digits, sign, point and a three-digit
  // exponent take 17 characters and the terminator.
  char number[32];
  // Rows follow the thickness list, and i indexes each curve unchecked, so a curve needs at least
  // as many intensities as there are thicknesses.
  for (std::size_t i = 0; i < plot.curves.thickness_nm.size(); ++i) {
    std::snprintf(number, sizeof number, "%.6g", plot.curves.thickness_nm[i]);
    text += number;
    for (const Thickness_Curve& curve : plot.curves.curves) {
      std::snprintf(number, sizeof number, ",%.9g", curve.intensity[i]);
      text += number;
    }
    text += "\n";
  }
  return text;
}

Saved_Plot saved_thickness_plot(const Thickness_Plot& plot) {
  Saved_Plot saved;
  saved.width_in = thickness_plot_width_in;
  saved.height_in = thickness_plot_height_in;
  saved.paint = [&plot](QPainter& painter, double dpi) {
    paint_thickness_plot(painter, plot, dpi);
  };
  saved.title = QString::fromStdString(plot.title);
  saved.csv = [&plot] { return thickness_csv(plot); };
  return saved;
}

Save_Outcome save_thickness_plot(const Thickness_Plot& plot, const QString& path,
                                 double dots_per_inch) {
  return save_plot(saved_thickness_plot(plot), path, dots_per_inch);
}

}  // namespace orlenta
