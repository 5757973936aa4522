/*
 * Packs a ring profile plot into a Saved_Plot whose size and title are set at once, while its
 * picture and CSV text come from callbacks that read the plot when called.
 */
#include "figure/save_ring_profile.h"

#include <QPainter>
#include <algorithm>

#include "base/number_text.h"

namespace orlenta {

std::string ring_profile_csv(const Ring_Profile_Plot& plot) {
  std::string text = "q_nm_inv,intensity,background\n";
  // The shortest column sets the row count, so indexing stays in range when lengths differ: 100,
  // 100 and 98 values give 98 rows, and an empty column leaves just the header.
  const std::size_t rows =
      std::min({plot.q_nm_inv.size(), plot.intensity.size(), plot.background.size()});
  for (std::size_t i = 0; i < rows; ++i) {
    text += double_to_text(plot.q_nm_inv[i], Text_Form::Field);
    text += ',';
    text += double_to_text(plot.intensity[i], Text_Form::Field);
    text += ',';
    text += double_to_text(plot.background[i], Text_Form::Field);
    text += '\n';
  }
  return text;
}

Saved_Plot saved_ring_profile(const Ring_Profile_Plot& plot) {
  Saved_Plot saved;
  saved.width_in = ring_profile_width_in;
  saved.height_in = ring_profile_height_in;
  saved.paint = [&plot](QPainter& painter, double dpi) { paint_ring_profile(painter, plot, dpi); };
  saved.title = QString::fromStdString(plot.title);
  saved.csv = [&plot] { return ring_profile_csv(plot); };
  return saved;
}

Save_Outcome save_ring_profile(const Ring_Profile_Plot& plot, const QString& path,
                               double dots_per_inch) {
  return save_plot(saved_ring_profile(plot), path, dots_per_inch);
}

}  // namespace orlenta
