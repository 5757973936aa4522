#include "figure/recorded_pattern.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "base/units.h"
#include "image/calibration_units.h"
#include "image/pattern_centre.h"
#include "image/spot_finder.h"
#include "physics/camera_constant.h"
#include "physics/electron_wavelength.h"
#include "powder/structure_crystal.h"
#include "session/parameter_state.h"
#include "session/state_request.h"

namespace orlenta {

namespace {

struct Named_Curve {
  Display_Curve curve;
  std::string_view name;
};

// In the order the switch steps through them: the direct beam outshines the reflections, so
// the curves that lift faint values come first.
constexpr std::array<Named_Curve, 3> curves{{
    {Display_Curve::logarithmic, "log"},
    {Display_Curve::gamma, "gamma"},
    {Display_Curve::linear, "linear"},
}};

// The direction of an image point from the direct beam with the lenses' distortion taken out,
// degrees counterclockwise from the image's x with its y turned up; nothing at the direct beam
// itself.
std::optional<double> image_direction_deg(const Detector_Calibration& calibration,
                                          const Pixel_Point& p) {
  Pixel_Offset d{p.x_px - calibration.centre_x_px, p.y_px - calibration.centre_y_px};
  if (!calibration.distortion.none()) {
    d = undistortion_matrix(calibration.distortion)(d);
  }
  const double dx = d.dx_px;
  const double up = -d.dy_px;
  if (dx == 0.0 && up == 0.0) {
    return std::nullopt;
  }
  return degrees(std::atan2(up, dx));
}

// The direct beam: the centre of symmetry of the spots, else the beam's disc.
std::optional<Pixel_Point> centre_of(const Spot_Search& search) {
  const std::optional<Pattern_Centre> centre =
      find_pattern_centre(search.spots, search.direct_beam);
  if (!centre) {
    return std::nullopt;
  }
  return centre->centre;
}

}  // namespace

Recorded_Pattern open_recorded_pattern(std::shared_ptr<const Pattern_Image> image,
                                       double fallback_scale_nm_inv_per_px) {
  auto search = std::make_shared<const Spot_Search>(find_spots(*image));
  // Pixel centres lie at whole numbers: the middle of a side of n pixels is (n - 1) / 2.
  const Pixel_Point centre = centre_of(*search).value_or(
      Pixel_Point{(image->width() - 1) / 2.0, (image->height() - 1) / 2.0});
  Recorded_Pattern out =
      recorded_pattern_at(std::move(image), fallback_scale_nm_inv_per_px, centre);
  out.search = std::move(search);
  return out;
}

Recorded_Pattern recorded_pattern_at(std::shared_ptr<const Pattern_Image> image,
                                     double fallback_scale_nm_inv_per_px,
                                     const Pixel_Point& centre) {
  Recorded_Pattern out;
  const std::optional<double> file_scale =
      image->calibration() ? calibration_scale_nm_inv_per_px(*image->calibration()) : std::nullopt;
  out.scale_from_file = file_scale.has_value();
  out.calibration.scale_nm_inv_per_px = file_scale.value_or(fallback_scale_nm_inv_per_px);
  out.calibration.centre_x_px = centre.x_px;
  out.calibration.centre_y_px = centre.y_px;
  out.mapping.limits = auto_contrast(*image);
  out.mapping.curve = Display_Curve::logarithmic;
  out.image = std::move(image);
  return out;
}

double filling_scale(const Pattern_Image& image, double half_range_mm,
                     double camera_constant_nm_mm) {
  const double half_side_px = std::min(image.width(), image.height()) / 2.0;
  return half_range_mm / camera_constant_nm_mm / half_side_px;
}

double pass_camera_constant_nm_mm(const Parameter_State& state) {
  return camera_constant_nm_mm(electron_wavelength(state.accvolt.value()), state.cameraC.value());
}

Detector_Calibration centred_at(const Detector_Calibration& calibration, double x_px, double y_px) {
  Detector_Calibration out = calibration;
  out.centre_x_px = x_px;
  out.centre_y_px = y_px;
  return out;
}

Detector_Calibration turned_to(const Detector_Calibration& calibration,
                               const Reciprocal_Point& spot_nm_inv,
                               const Reciprocal_Point& release_nm_inv) {
  // A simulated point lands on the image at the direction it has unturned (mirrored when
  // flipped) plus the rotation. The feature under the release point keeps its direction on
  // the image; the spot must land there, so the rotation is the feature's direction less the
  // spot's unturned one.
  Detector_Calibration unturned = calibration;
  unturned.rotation_deg = 0.0;
  const std::optional<double> feature_deg =
      image_direction_deg(calibration, to_pixels(calibration, release_nm_inv));
  const std::optional<double> spot_deg =
      image_direction_deg(unturned, to_pixels(unturned, spot_nm_inv));
  if (!feature_deg || !spot_deg) {
    return calibration;
  }
  Detector_Calibration out = calibration;
  // The least turn that carries the spot there, -180 to 180 degrees.
  out.rotation_deg = std::remainder(*feature_deg - *spot_deg, 2 * degrees_per_half_turn);
  return out;
}

Figure_Underlay underlay_of(const Recorded_Pattern& recorded, double camera_constant_nm_mm) {
  return {recorded.image, recorded.calibration, camera_constant_nm_mm, recorded.mapping,
          recorded.rings};
}

Display_Curve next_curve(Display_Curve curve) {
  for (std::size_t i = 0; i < curves.size(); ++i) {
    if (curves[i].curve == curve) {
      return curves[(i + 1) % curves.size()].curve;
    }
  }
  return curves.front().curve;
}

std::string_view curve_name(Display_Curve curve) {
  for (const Named_Curve& named : curves) {
    if (named.curve == curve) {
      return named.name;
    }
  }
  return curves.front().name;
}

std::optional<Display_Curve> curve_from_name(std::string_view name) {
  for (const Named_Curve& named : curves) {
    if (named.name == name) {
      return named.curve;
    }
  }
  return std::nullopt;
}

Indexing_Crystal pass_indexing_crystal(const Parameter_State& state,
                                       const Crystal_Structure* structure) {
  return pass_crystal(request_from_state(state), structure);
}

Auto_Index_Query recorded_index_query(const Parameter_State& state,
                                      const Crystal_Structure* structure,
                                      const Recorded_Pattern& recorded) {
  Auto_Index_Query query;
  query.crystal = pass_indexing_crystal(state, structure);
  query.accvolt = state.accvolt.value();
  if (recorded.scale_known()) {
    query.scale_nm_inv_per_px = recorded.calibration.scale_nm_inv_per_px;
  }
  query.flip = recorded.calibration.flip;
  query.distortion = recorded.calibration.distortion;
  return query;
}

Result<Auto_Index_Result> auto_index_recorded(const Recorded_Pattern& recorded,
                                              const Auto_Index_Query& query) {
  if (recorded.search) {
    return auto_index_spots(*recorded.search, recorded.image->width(), recorded.image->height(),
                            query);
  }
  return auto_index(*recorded.image, query);
}

std::string indexed_zone_summary(const Auto_Index_Result& result) {
  if (result.zones.empty()) {
    return "Not sure: " + result.verdict;
  }
  const Indexed_Zone& zone = result.zones.front();
  const Detector_Calibration& c = zone.fit.calibration;
  std::array<char, 200> text{};
  std::snprintf(text.data(), text.size(),
                "[%d %d %d]: %d matched, rms %.2f px; centre %.1f, %.1f px, %.2f\u00b0, %.4g "
                "nm\u207b\u00b9/px",
                zone.zone.u, zone.zone.v, zone.zone.w, zone.fit.matched, zone.fit.residual_px,
                c.centre_x_px, c.centre_y_px, c.rotation_deg, c.scale_nm_inv_per_px);
  if (!result.accepted) {
    return "Not sure: " + result.verdict + "; " + text.data();
  }
  return std::string(text.data()) + (result.scale_fitted ? " (scale fitted)" : "");
}

}  // namespace orlenta
