/*
 * Turns the unit text of a pixel calibration into a factor to nm^-1 and multiplies the stored step
 * by it. The text is normalised first and then compared whole with a fixed table, so a spelling
 * that is not listed gives nothing rather than a guess.
 */
#include "image/calibration_units.h"

#include <array>
#include <cmath>
#include <string>

#include "base/units.h"

namespace orlenta {

namespace {

struct Reciprocal_Unit {
  std::string_view name;  // lower case, spaces removed
  double nm_inv = 0.0;    // nm^-1 per unit
};

constexpr double pm_per_nm = 1000.0;

// Each name must be spelled as normalised() leaves it, in lower case and without spaces, or it can
// never match.
constexpr std::array<Reciprocal_Unit, 13> reciprocal_units{{
    {"1/nm", 1.0},
    {"nm^-1", 1.0},
    {"nm-1", 1.0},
    {"/nm", 1.0},
    {"1/a", angstrom_per_nm},
    {"a^-1", angstrom_per_nm},
    {"a-1", angstrom_per_nm},
    {"1/\xc3\xa5", angstrom_per_nm},  // 1/Å
    {"\xc3\xa5^-1", angstrom_per_nm},
    {"1/\xe2\x84\xab", angstrom_per_nm},  // the angstrom sign U+212B
    {"1/angstrom", angstrom_per_nm},
    {"1/pm", pm_per_nm},
    {"pm^-1", pm_per_nm},
}};

// Lower case for ASCII letters (the angstrom signs differ only in case: Å and å); no spaces.
std::string normalised(std::string_view units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char ch = units[i];
    if (ch == ' ') {
      continue;
    }
    if (ch >= 'A' && ch <= 'Z') {
      out += static_cast<char>(ch - 'A' + 'a');
    } else if (ch == '\xc3' && i + 1 < units.size() && units[i + 1] == '\x85') {
      // The letter takes two bytes in UTF-8, so the index moves on once more to pass the second.
      out += "\xc3\xa5";  // Å -> å
      ++i;
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

std::optional<double> nm_inv_per_unit(std::string_view units) {
  const std::string name = normalised(units);
  for (const Reciprocal_Unit& unit : reciprocal_units) {
    if (unit.name == name) {
      return unit.nm_inv;
    }
  }
  return std::nullopt;
}

std::optional<double> calibration_scale_nm_inv_per_px(const Pixel_Calibration& calibration) {
  const std::optional<double> per_unit = nm_inv_per_unit(calibration.units);
  if (!per_unit || !std::isfinite(calibration.scale_x) || !(calibration.scale_x > 0)) {
    return std::nullopt;
  }
  // A step of 0.005 in "1/A" gives 0.005 * 10 = 0.05 nm^-1 per pixel.
  return calibration.scale_x * *per_unit;
}

}  // namespace orlenta
