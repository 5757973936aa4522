// Recorded pattern laid under the simulation: image, calibration and grey mapping.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "figure/calibration_profile.h"
#include "figure/figure.h"
#include "figure/fitted_rings.h"
#include "image/detector_calibration.h"
#include "image/display_mapping.h"
#include "image/pattern_image.h"
#include "pattern_indexing/auto_indexing.h"
#include "session/parameter_state.h"
#include "structure/crystal_structure.h"

namespace orlenta {

// A recorded pattern laid under the simulation: the image, how it lies (centre and scale of
// the pixels, rotation and flip against the simulation) and how its values become greys.
struct Recorded_Pattern {
  std::shared_ptr<const Pattern_Image> image;
  Detector_Calibration calibration;
  Display_Mapping mapping;
  bool scale_from_file = false;  // the scale is the file's own calibration
  bool scale_typed = false;      // the user gave the scale
  // The spots found when the image was opened, for the indexing; none when not searched.
  std::shared_ptr<const Spot_Search> search;
  // Further structures (Phases ...) that Auto identifies the pattern among, with the pass's.
  std::vector<Crystal_Structure> phases;
  // The calibration profile the scale and distortion come from (Calibrate, or one chosen), and
  // the rings Calibrate fitted, drawn over the image.
  std::optional<Calibration_Profile> profile;
  Fitted_Rings rings;
  // A calibration the indexing may start from: the file's, a profile's or the user's, not a
  // display scale.
  bool scale_known() const { return scale_from_file || scale_typed || profile.has_value(); }
};

// A recorded pattern with automatic contrast on a logarithmic curve, the centre found (the
// image's middle when none shows) from one spot search that it keeps for the indexing, and the
// file's scale, else `fallback_scale_nm_inv_per_px`.
Recorded_Pattern open_recorded_pattern(std::shared_ptr<const Pattern_Image> image,
                                       double fallback_scale_nm_inv_per_px);

// The same with the direct beam at `centre`, without a search of its own.
Recorded_Pattern recorded_pattern_at(std::shared_ptr<const Pattern_Image> image,
                                     double fallback_scale_nm_inv_per_px,
                                     const Pixel_Point& centre);

// The scale at which the shorter half side of the image spans `half_range_mm` of a figure
// drawn with camera constant lambda L (nm mm): the image fills the plot.
double filling_scale(const Pattern_Image& image, double half_range_mm,
                     double camera_constant_nm_mm);

// lambda L in nm mm of a pass: the wavelength at its voltage times its camera constant.
double pass_camera_constant_nm_mm(const Parameter_State& state);

// The calibration with its centre, the direct beam, moved to the image point (x_px, y_px).
Detector_Calibration centred_at(const Detector_Calibration& calibration, double x_px, double y_px);

// The calibration turned about the direct beam so that the image feature that lies under
// `release_nm_inv` comes to lie in the direction of `spot_nm_inv` (both in the figure's frame,
// nm^-1 from the direct beam): a simulated spot dragged onto its recorded one. Only the rotation
// changes; a point at the direct beam gives no direction and leaves the calibration as it is.
Detector_Calibration turned_to(const Detector_Calibration& calibration,
                               const Reciprocal_Point& spot_nm_inv,
                               const Reciprocal_Point& release_nm_inv);

Figure_Underlay underlay_of(const Recorded_Pattern& recorded, double camera_constant_nm_mm);

// The curves in the order a switch steps through them: logarithmic, gamma, linear.
Display_Curve next_curve(Display_Curve curve);
// "log", "gamma", "linear".
std::string_view curve_name(Display_Curve curve);
std::optional<Display_Curve> curve_from_name(std::string_view name);

// The crystal of a pass as the zone searches take it; with a structure, its space group's
// absences take the place of the centring's.
Indexing_Crystal pass_indexing_crystal(const Parameter_State& state,
                                       const Crystal_Structure* structure);

// The automatic indexing of the recorded pattern for the pass's crystal and voltage, from its
// flip and distortion and, when it is a calibration (scale_known), its scale; without one the
// indexing fits the scale. The centre is left to the indexing, which finds the direct beam from
// the spots.
Auto_Index_Query recorded_index_query(const Parameter_State& state,
                                      const Crystal_Structure* structure,
                                      const Recorded_Pattern& recorded);

// The automatic indexing of the recording, from the spots found when it was opened when it
// keeps them.
Result<Auto_Index_Result> auto_index_recorded(const Recorded_Pattern& recorded,
                                              const Auto_Index_Query& query);

// "[1 1 0]: 14 matched, rms 0.31 px; centre 256.2, 250.9 px, 12.50°, 0.0123 nm⁻¹/px", with
// " (scale fitted)" when no scale was given, or, when the best zone is not accepted, "Not sure:"
// and the reason followed by that zone.
std::string indexed_zone_summary(const Auto_Index_Result& result);

}  // namespace orlenta
