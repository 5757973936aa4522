/*
 * Turns the diffraction rings of a known crystal into a calibration of a recorded pattern. The
 * standard is built from the pass's state, the fit runs on the recording's image, and its result
 * is made into a named profile that is laid back on the recording. A stored profile can be laid
 * without a new fit. The remaining functions word the outcome for the user.
 */
#include "output/ring_standard.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "base/number_text.h"
#include "base/units.h"
#include "powder/ring_phase.h"
#include "session/state_crystal.h"

namespace orlenta {

namespace {

constexpr double mm_per_micrometre = 1e-3;

// "0.012346 nm⁻¹/px, ellipticity 1.20 % at 30.0°"
std::string scale_and_distortion(double scale, double ellipticity, double angle_deg) {
  // snprintf cuts the text at the buffer's size rather than overrunning it; the ellipticity comes
  // in as a fraction, so 0.012 reads 1.20 %.
  std::array<char, 120> text{};
  std::snprintf(text.data(), text.size(),
                "%.5g nm\u207b\u00b9/px, ellipticity %.2f %% at %.1f\u00b0", scale,
                ellipticity * percent_per_fraction, angle_deg);
  return text.data();
}

}  // namespace

Result<Ring_Phase> pass_ring_standard(const Parameter_State& state,
                                      const Crystal_Structure* structure) {
  if (structure) {
    // The cell comes from the state, not from the structure, so the rings follow the cell the pass
    // is using.
    return ring_phase(structure->name, structure_ring_crystal(*structure, cell_of(state)));
  }
  Ring_Crystal crystal;
  crystal.crystal = state_crystal(state);
  return ring_phase("typed crystal", crystal);
}

std::optional<double> detector_pixel_size_mm(const Pattern_Image& image) {
  const std::optional<Pixel_Calibration>& calibration = image.calibration();
  // Written as !(x > 0) so that a NaN scale is refused along with zero and negative ones; isfinite
  // then refuses infinity.
  if (!calibration || !(calibration->scale_x > 0) || !std::isfinite(calibration->scale_x)) {
    return std::nullopt;
  }
  const std::string& units = calibration->units;
  if (units == "mm") {
    return calibration->scale_x;
  }
  // The micro sign and the Greek letter mu look alike but are different characters, so both are
  // compared, besides the plain "um". A scale of 25 in any of them gives 0.025 mm; a unit not
  // listed here gives no pixel size.
  if (units == "\u00b5m" || units == "\u03bcm" || units == "um") {
    return calibration->scale_x * mm_per_micrometre;
  }
  return std::nullopt;
}

Result<Ring_Calibration> calibrate_recorded_rings(const Recorded_Pattern& recorded,
                                                  const Ring_Phase& standard, double accvolt_kv) {
  Ring_Calibration_Options options;
  options.fit.profile.saturation = full_scale_of(recorded.image->pixel_type());
  // The recording's scale is offered as a starting value only when it is known; otherwise the
  // option keeps its default.
  if (recorded.scale_known()) {
    options.match.scale_start = recorded.calibration.scale_nm_inv_per_px;
  }
  options.pixel_size_mm = detector_pixel_size_mm(*recorded.image);
  options.accvolt_kv = accvolt_kv;
  const Ring_Phase phases[] = {standard};
  return calibrate_rings(*recorded.image, phases, options);
}

std::string default_profile_name(const Parameter_State& state) {
  std::array<char, 40> camera{};
  // The camera constant is held in metres and named in millimetres: 0.8 gives "800 mm", since %g
  // drops trailing zeros.
  std::snprintf(camera.data(), camera.size(), "%g", state.cameraC.value() * mm_per_metre);
  std::string name = header_text(state.accvolt);
  name += " kV, ";
  name += camera.data();
  name += " mm";
  return name;
}

// Scale and distortion come from the fit, voltage and camera constant from the state. The camera
// length is copied as it is and may be absent, which calibration_text checks before printing it.
Calibration_Profile calibration_profile(const Ring_Calibration& calibration, std::string name,
                                        const Parameter_State& state) {
  Calibration_Profile profile;
  profile.name = std::move(name);
  profile.scale_nm_inv_per_px = calibration.match.scale_nm_inv_per_px;
  const Elliptical_Distortion distortion = distortion_of(calibration.fit.ellipse);
  profile.ellipticity = distortion.ellipticity;
  profile.ellipse_angle_deg = distortion.major_axis_deg;
  profile.accvolt_kv = state.accvolt.value();
  profile.camera_m = state.cameraC.value();
  profile.camera_length_m = calibration.camera_length_m;
  return profile;
}

void lay_ring_calibration(Recorded_Pattern& recorded, const Ring_Calibration& calibration,
                          Calibration_Profile profile) {
  const Ring_Ellipse& ellipse = calibration.fit.ellipse;
  const double scale = calibration.match.scale_nm_inv_per_px;
  recorded.calibration.centre_x_px = ellipse.centre_x_px;
  recorded.calibration.centre_y_px = ellipse.centre_y_px;
  recorded.calibration.scale_nm_inv_per_px = scale;
  // Replaces the rings of any earlier calibration, starting with no radii.
  recorded.rings = {ellipse, {}};
  for (const Indexed_Ring& ring : calibration.match.rings) {
    // Rings of the image that were matched to no ring of the standard are left out.
    if (ring.ring) {
      // The radius is the standard's own q turned into pixels, not the measured one: 4 nm⁻¹ at
      // 0.01 nm⁻¹/px is drawn at 400 px. The division needs a scale other than zero.
      recorded.rings.radii_px.push_back(ring.ring->q_nm_inv / scale);
    }
  }
  recorded.profile = std::move(profile);
}

// The centre is left alone, because a profile holds only what carries over between recordings, and
// the direct beam may lie elsewhere in each.
void lay_profile(Recorded_Pattern& recorded, const Calibration_Profile& profile) {
  recorded.calibration.scale_nm_inv_per_px = profile.scale_nm_inv_per_px;
  recorded.calibration.distortion = {profile.ellipticity, profile.ellipse_angle_deg};
  recorded.profile = profile;
}

std::string calibration_text(const Ring_Calibration& calibration,
                             const Calibration_Profile& profile) {
  const Ring_Match& match = calibration.match;
  std::array<char, 80> centre{};
  std::snprintf(centre.data(), centre.size(), ", centre %.1f, %.1f px",
                calibration.fit.ellipse.centre_x_px, calibration.fit.ellipse.centre_y_px);
  std::string text = "Calibrated \"";
  text += profile.name;
  text += "\" on ";
  text += match.phase;
  text += " (";
  text += std::to_string(match.matched_rings);
  text += " rings): ";
  text += scale_and_distortion(profile.scale_nm_inv_per_px, profile.ellipticity,
                               profile.ellipse_angle_deg);
  text += centre.data();
  if (profile.camera_length_m) {
    std::array<char, 40> length{};
    std::snprintf(length.data(), length.size(), ", camera length %.4g m", *profile.camera_length_m);
    text += length.data();
  }
  return text;
}

// Meant for a calibration that failed or was not confident. The error is read first, since a
// failed result has no match whose doubt could be quoted.
std::string calibration_doubt(const Result<Ring_Calibration>& calibration,
                              const Ring_Phase& standard) {
  std::string text = "Not sure: ";
  if (!calibration) {
    text += calibration.error();
    return text;
  }
  text += "no confident match of ";
  text += standard.name;
  text += "'s rings: ";
  text += calibration->match.doubt;
  return text;
}

std::string profile_text(const Calibration_Profile& profile) {
  std::string text = "Profile \"";
  text += profile.name;
  text += "\": ";
  text += scale_and_distortion(profile.scale_nm_inv_per_px, profile.ellipticity,
                               profile.ellipse_angle_deg);
  return text;
}

}  // namespace orlenta
