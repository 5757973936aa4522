#include "figure/save_ring_profile.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <charconv>

namespace orlenta {

namespace {

// Appends `value` in its shortest round-trip form.
void append_number(std::string& text, double value) {
  std::array<char, 32> digits{};
  const std::to_chars_result written =
      std::to_chars(digits.data(), digits.data() + digits.size(), value);
  text.append(digits.data(), written.ptr);
}

}  // namespace

std::string ring_profile_csv(const Ring_Profile_Plot& plot) {
  std::string text = "q_nm_inv,intensity,background\n";
  const std::size_t rows =
      std::min({plot.q_nm_inv.size(), plot.intensity.size(), plot.background.size()});
  for (std::size_t i = 0; i < rows; ++i) {
    append_number(text, plot.q_nm_inv[i]);
    text += ',';
    append_number(text, plot.intensity[i]);
    text += ',';
    append_number(text, plot.background[i]);
    text += '\n';
  }
  return text;
}

Save_Outcome save_ring_profile(const Ring_Profile_Plot& plot, const QString& path,
                               double dots_per_inch) {
  Saved_Plot saved;
  saved.width_in = ring_profile_width_in;
  saved.height_in = ring_profile_height_in;
  saved.paint = [&plot](QPainter& painter, double dpi) { paint_ring_profile(painter, plot, dpi); };
  saved.title = QString::fromStdString(plot.title);
  saved.csv = [&plot] { return ring_profile_csv(plot); };
  return save_plot(saved, path, dots_per_inch);
}

}  // namespace orlenta
