/*
 * Builds the two-line readouts for a spot, a pair of spots and the pointer. Measured values go
 * through number(), with the format constants fixing their digits. An optional part that is
 * missing is either left out or shown as a dash, depending on the field.
 */
#include "figure/spot_readout_text.h"

#include <cmath>
#include <cstdio>

namespace orlenta {
namespace {

constexpr const char* per_nm = "nm\u207b\u00b9";
constexpr const char* no_value = "\u2013";  // an en dash where a value is undefined
constexpr const char* gap = "  ";

// A value by a printf format in the C locale's decimal point; a dash when it is not finite.
std::string number(const char* format, double value) {
  // Catches NaN and both infinities before printf could spell them out, so a quotient with a zero
  // divisor reads as a dash.
  if (!std::isfinite(value)) {
    return no_value;
  }
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// d and |g| span many decades (a tenth of a nanometre up to tens); four significant digits.
constexpr const char* significant = "%.4g";
constexpr const char* radius_format = "%.2f";
constexpr const char* weight_format = "%.3f";
constexpr const char* angle_format = "%.2f\u00b0";
constexpr const char* ratio_format = "%.3f";
constexpr const char* thickness_format = "%.4g";
constexpr const char* fraction_format = "%.4f";

}  // namespace

std::string spot_text(const Spot_Record& spot, Index_Notation notation) {
  const Spot_Readout& g = spot.geometry;
  std::string text = index_text(g.hkl, notation) + gap + "d = " + number(significant, g.spacing) +
                     " nm" + gap + "|g| = " + number(significant, g.reciprocal_length) + " " +
                     per_nm + "\nR = " + number(radius_format, g.radius) + " mm" + gap +
                     "weight = " + number(weight_format, spot.weight);
  // The line grows only when an intensity is known. Two char pointers cannot be added, so gap is
  // made a string first here and below.
  if (spot.intensity) {
    text += std::string(gap) + "I = " + number(weight_format, *spot.intensity);
  }
  // Two levels of absence: without dynamical data nothing is added, while data without an
  // intensity still names the thickness, as in "I(50 nm) = –".
  if (spot.dynamical) {
    text += std::string(gap) + "I(" + number(thickness_format, spot.dynamical->thickness_nm) +
            " nm) = " +
            (spot.dynamical->intensity ? number(fraction_format, *spot.dynamical->intensity)
                                       : no_value);
  }
  switch (spot.absence) {
    case Absence::allowed:
      break;
    case Absence::centring:
      text += std::string(gap) + "extinct (centring)";
      break;
    case Absence::symmetry:
      // The double diffraction flag is read in this case alone; for a centring absence it has no
      // effect on the text.
      text += std::string(gap) + (spot.double_diffraction
                                      ? "absent (glide or screw), may appear by double diffraction"
                                      : "absent (glide or screw)");
      break;
  }
  return text;
}

std::string pair_text(const Spot_Pair_Readout& pair, Index_Notation notation) {
  const std::string zone = pair.zone ? zone_text(*pair.zone, notation) : no_value;
  // The radii in brackets stand in the order of the quotient, second before first: R1 = 10 and R2
  // = 15 read "R2/R1 = 1.500 (15.00 / 10.00 mm)".
  return index_text(pair.first.hkl, notation) + " & " + index_text(pair.second.hkl, notation) +
         ":" + gap + "angle = " + number(angle_format, pair.angle) + "\nzone " + zone + gap +
         "R2/R1 = " + number(ratio_format, pair.radius_ratio) + " (" +
         number(radius_format, pair.second.radius) + " / " +
         number(radius_format, pair.first.radius) + " mm)";
}

std::string pointer_text(double x, double y, const Camera_Setting& camera) {
  // Distance from the origin of the screen coordinates, so x = 3 and y = -4 give R = 5.00.
  const double radius = std::hypot(x, y);
  return "x = " + number(radius_format, x) + " mm, y = " + number(radius_format, y) + " mm" + gap +
         "R = " + number(radius_format, radius) +
         " mm\nR / (\u03bbL) = " + number(significant, reciprocal_length_at(camera, radius)) + " " +
         per_nm;
}

}  // namespace orlenta
