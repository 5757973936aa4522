/*
 * Collects what the Tilt view is opened on. window_tilt_setup is the entry: it derives the crystal
 * from the parameter state, asks tilt_orientation how the drawn pattern is turned, and asks
 * shown_bands which Kikuchi bands to draw for that crystal. No state is kept between calls;
 * everything comes from the arguments. The orientation also carries a sentence naming its source,
 * built here from the same spot and angle.
 */
#include "figure/tilt_source.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>

#include "base/units.h"
#include "figure/pattern_figure.h"
#include "figure/recorded_pattern.h"
#include "indexing/index_text.h"
#include "physics/electron_wavelength.h"
#include "session/structure_attachment.h"
#include "structure/structure_factor.h"

namespace orlenta {
namespace {

std::string indices_text(const Miller_Index& g) {
  return index_text(g, Index_Notation::three);
}

std::string degrees_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

bool in_zone(const Readout_Spot& spot, const Zone_Axis& zone) {
  const Miller_Index& g = spot.record.geometry.hkl;
  // The zero index is excluded first: its product with any zone is 0, yet the undiffracted beam
  // has no direction to take an angle from.
  return g != Miller_Index{} && zone_product(g, zone) == 0;
}

// Lies between -180 and 180 degrees, counterclockwise from +x when y points up.
double drawn_angle(const Readout_Spot& spot) {
  return degrees(std::atan2(spot.y, spot.x));
}

}  // namespace

std::optional<Tilt_Orientation> tilt_orientation(const Pattern_Readout& readout,
                                                 const Zone_Axis& zone,
                                                 const std::optional<Detector_Calibration>& fit) {
  const std::vector<Readout_Spot>& spots = readout.spots();
  for (const std::size_t selected : readout.selected()) {
    // A clicked spot wins over the fit, and selected spots outside the zone are passed over. The
    // bounds test comes first, so an index beyond the current spots is not used.
    if (selected < spots.size() && in_zone(spots[selected], zone)) {
      const Readout_Spot& spot = spots[selected];
      const double angle = drawn_angle(spot);
      return Tilt_Orientation{zone, spot.record.geometry.hkl, angle,
                              "Orientation from the clicked spot " +
                                  indices_text(spot.record.geometry.hkl) + " at " +
                                  degrees_text(angle) + " degrees."};
    }
  }
  if (!fit) {
    return std::nullopt;
  }
  for (const Readout_Spot& spot : spots) {
    if (!in_zone(spot, zone)) {
      continue;
    }
    // The fit turns the simulation onto the recording; a flipped recording, mirrored back into
    // the pattern frame, shows that turn the other way round.
    const double drawn = drawn_angle(spot);
    // A spot drawn at 30 degrees with a fit turned by 10 gives 40, or 20 when flipped. The result
    // is not wrapped, so 175 plus 10 stays 185.
    const double angle = fit->flip ? drawn - fit->rotation_deg : drawn + fit->rotation_deg;
    return Tilt_Orientation{
        zone, spot.record.geometry.hkl, angle,
        "Orientation from the Auto fit: " + indices_text(spot.record.geometry.hkl) + " at " +
            degrees_text(angle) + " degrees on the recording (turned by " +
            degrees_text(fit->rotation_deg) + " degrees" + (fit->flip ? ", flipped)." : ").")};
  }
  return std::nullopt;
}

std::vector<Band_Reflection> shown_bands(const Indexing_Crystal& crystal, double accvolt,
                                         const Crystal_Structure* structure) {
  const double wavelength = electron_wavelength(accvolt);
  if (!structure) {
    return low_index_reflections(crystal, wavelength, band_max_index, shown_band_count);
  }
  // With a structure all candidates are fetched, because a strong reflection may stand beyond the
  // first nine in the order low_index_reflections gives; the cut comes after sorting by strength.
  std::vector<Band_Reflection> bands =
      low_index_reflections(crystal, wavelength, band_max_index, std::numeric_limits<int>::max());
  const Structure_Factor_Model model = make_structure_factor_model(*structure, crystal.cell);
  for (Band_Reflection& band : bands) {
    const Miller_Index& g = band.reflection;
    // std::norm is the squared magnitude: a factor of 3 + 4i gives 25, not 5.
    band.strength = std::norm(model(g.h, g.k, g.l));
  }
  std::stable_sort(
      bands.begin(), bands.end(),
      [](const Band_Reflection& x, const Band_Reflection& y) { return x.strength > y.strength; });
  // The minimum keeps resize from filling a short list with default bands.
  bands.resize(std::min(bands.size(), static_cast<std::size_t>(shown_band_count)));
  return bands;
}

Tilt_Setup window_tilt_setup(const Parameter_State& state, const Crystal_Structure* structure,
                             const Pattern_Readout& readout,
                             const std::optional<Detector_Calibration>& fit) {
  Tilt_Setup setup;
  setup.crystal = pass_indexing_crystal(state, structure);
  const Zone_Axis zone{static_cast<int>(state.incident_h), static_cast<int>(state.incident_k),
                       static_cast<int>(state.incident_l)};
  setup.orientation = tilt_orientation(readout, zone, fit);
  // Reads setup.crystal, so the crystal must be set before this.
  setup.bands = shown_bands(setup.crystal, state.accvolt.value(), structure);
  setup.four_index = switches_of(state).four_index;
  setup.crystal_tilt = {state.tilt_x_deg, state.tilt_y_deg};
  return setup;
}

}  // namespace orlenta
