/*
 * Turns a recorded ring image into a scale in nm^-1 per pixel: the rings are fitted first, and the
 * fitted peaks are then laid against the phases. A failure of either step ends the calibration
 * with that step's error. A camera length is added only to a confident match, and only when both
 * the pixel size and the voltage are given.
 */
#include "powder/ring_calibration.h"

#include <algorithm>
#include <cmath>

#include "base/units.h"
#include "physics/electron_wavelength.h"

namespace orlenta {

std::optional<double> camera_length_m(double scale_nm_inv_per_px, double pixel_size_mm,
                                      double accvolt_kv) {
  // The comparisons are negated as a group so that a NaN, which compares false, is refused too.
  if (!(scale_nm_inv_per_px > 0 && pixel_size_mm > 0 && accvolt_kv > 0) ||
      !std::isfinite(scale_nm_inv_per_px * pixel_size_mm * accvolt_kv)) {
    return std::nullopt;
  }
  // R = lambda L q with R = radius x pixel size, q = radius x scale.
  const double length_mm = pixel_size_mm / (electron_wavelength(accvolt_kv) * scale_nm_inv_per_px);
  return length_mm / mm_per_metre;
}

Result<Ring_Calibration> calibrate_rings(const Pattern_Image& image,
                                         std::span<const Ring_Phase> phases,
                                         const Ring_Calibration_Options& options) {
  Result<Ring_Fit> fit = fit_ring_pattern(image, options.fit);
  if (!fit) {
    return failure(fit.error());
  }
  Ring_Match_Options match_options = options.match;
  // The larger of the two limits holds, so that no ring is expected inside the radius where the
  // peak search began.
  match_options.searched_from_px =
      std::max(match_options.searched_from_px, options.fit.peaks.min_radius_px);
  Result<Ring_Match> match = match_rings(fit->peaks, phases, match_options);
  if (!match) {
    return failure(match.error());
  }
  Ring_Calibration calibration{std::move(fit).value(), std::move(match).value(), std::nullopt};
  if (calibration.match.confident && options.pixel_size_mm && options.accvolt_kv) {
    calibration.camera_length_m = camera_length_m(calibration.match.scale_nm_inv_per_px,
                                                  *options.pixel_size_mm, *options.accvolt_kv);
  }
  return calibration;
}

}  // namespace orlenta
