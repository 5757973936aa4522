/*
 * Writes JSON for what was read from a recorded pattern, for its automatic indexing and for a
 * phase identification. The three public functions each write one complete object, putting it
 * together from helpers that emit only part of it. Those helpers differ in which braces and commas
 * they leave to the caller, so moving or adding a member means checking the punctuation on both
 * sides. Both index writers follow one order: spots and centre, candidates, search flags, then the
 * final decision with either a fit or a verdict.
 */
#include "tools/image_report.h"

#include <algorithm>
#include <string>

#include "tools/report_text.h"

namespace orlenta {

namespace {

std::string json_point(double x, double y) {
  std::string point(1, '[');
  point += json_number(x);
  point += ", ";
  point += json_number(y);
  point += ']';
  return point;
}

// Returns a closed object, used both inside each candidate and for the fit at the top level.
std::string json_fit(const Indexed_Zone& zone) {
  const Detector_Calibration& c = zone.fit.calibration;
  std::string out = "{\"centre_px\": " + json_point(c.centre_x_px, c.centre_y_px) +
                    ", \"rotation_deg\": " + json_number(c.rotation_deg) +
                    ", \"scale_nm_inv_per_px\": " + json_number(c.scale_nm_inv_per_px) +
                    ", \"flip\": " + (c.flip ? "true" : "false") +
                    ", \"matched\": " + std::to_string(zone.fit.matched) +
                    ", \"residual_px\": " + json_number(zone.fit.residual_px);
  // The ellipse keys are left out when there is no distortion, so a reader must take their absence
  // to mean none.
  if (!c.distortion.none()) {
    out += ", \"ellipticity\": " + json_number(c.distortion.ellipticity) +
           ", \"ellipse_angle_deg\": " + json_number(c.distortion.major_axis_deg);
  }
  // A camera constant above 0 marks it as known; the camera length is written on the strength of
  // the same test.
  if (zone.camera_constant_nm_mm > 0) {
    out += ", \"camera_constant_nm_mm\": " + json_number(zone.camera_constant_nm_mm) +
           ", \"camera_length_mm\": " + json_number(zone.camera_length_mm);
  }
  return out + "}";
}

}  // namespace

void write_image_description_json(std::ostream& out, const Pattern_Image& image) {
  out << "{\n  \"width\": " << image.width() << ",\n  \"height\": " << image.height()
      << ",\n  \"type\": " << json_string(pixel_type_name(image.pixel_type()))
      << ",\n  \"min\": " << json_number(image.min())
      << ",\n  \"max\": " << json_number(image.max())
      << ",\n  \"mean\": " << json_number(image.mean());
  // Each optional member brings its own leading comma, so the object stays valid whichever of them
  // are absent. The origin can be missing even when there is a calibration.
  if (const auto& calibration = image.calibration()) {
    out << ",\n  \"scale\": " << json_point(calibration->scale_x, calibration->scale_y)
        << ",\n  \"units\": " << json_string(calibration->units);
    if (calibration->origin) {
      out << ",\n  \"origin_px\": "
          << json_point(calibration->origin->x_px, calibration->origin->y_px);
    }
  }
  if (!image.notes().empty()) {
    out << ",\n  \"notes\": [";
    for (std::size_t i = 0; i < image.notes().size(); ++i) {
      out << (i == 0 ? "" : ", ") << json_string(image.notes()[i]);
    }
    out << "]";
  }
  out << "\n}\n";
}

namespace {

// Opens the top-level object and ends with a comma, so the caller must write at least one more
// member and the closing brace.
void write_spots_and_centre(std::ostream& out, const Spot_Search& search,
                            const Pixel_Point& centre) {
  out << "{\n  \"spots_found\": [";
  const std::vector<Found_Spot>& spots = search.spots;
  for (std::size_t i = 0; i < spots.size(); ++i) {
    out << (i == 0 ? "\n    " : ",\n    ")
        << "{\"px\": " << json_point(spots[i].x_px, spots[i].y_px)
        << ", \"intensity\": " << json_number(spots[i].intensity) << "}";
  }
  // With no spots the bracket closes on the same line, giving an empty list; otherwise it goes on
  // a line of its own.
  out << (spots.empty() ? "],\n" : "\n  ],\n");
  out << "  \"centre_px\": " << json_point(centre.x_px, centre.y_px) << ",\n";
}

// The members of a candidate after the opening brace, without the closing one.
void write_zone_members(std::ostream& out, const Indexed_Zone& zone) {
  out << "\"zone\": [" << zone.zone.u << ", " << zone.zone.v << ", " << zone.zone.w
      << "], \"spots\": [";
  // The reflections and their pixel positions are separate lists, each written to its own length.
  for (std::size_t s = 0; s < zone.identified.size(); ++s) {
    const Miller_Index& g = zone.identified[s];
    out << (s == 0 ? "" : ", ") << "[" << g.h << ", " << g.k << ", " << g.l << "]";
  }
  out << "], \"spots_px\": [";
  for (std::size_t s = 0; s < zone.identified_px.size(); ++s) {
    out << (s == 0 ? "" : ", ")
        << json_point(zone.identified_px[s].x_px, zone.identified_px[s].y_px);
  }
  out << "], \"score\": " << json_number(zone.identification_score)
      << ", \"matched\": " << zone.fit.matched << ", \"missed\": " << zone.missed
      << ", \"missed_share\": " << json_number(zone.missed_share) << ", \"strong\": " << zone.strong
      << ", \"strong_explained\": " << zone.strong_explained
      << ", \"figure_of_merit\": " << json_number(zone.figure_of_merit);
  // Left out when it holds no value, so a reader cannot mistake an unknown error for an error of
  // 0.
  if (zone.scale_error) {
    out << ", \"scale_error\": " << json_number(*zone.scale_error);
  }
  out << ", \"fit\": " << json_fit(zone);
}

// Both lines end with a comma, so the decision has to follow them.
void write_search_flags(std::ostream& out, bool scale_fitted, bool centre_ambiguous) {
  out << "  \"scale_fitted\": " << (scale_fitted ? "true" : "false") << ",\n";
  out << "  \"centre_ambiguous\": " << (centre_ambiguous ? "true" : "false") << ",\n";
}

}  // namespace

void write_auto_index_json(std::ostream& out, const Auto_Index_Result& result, int top) {
  write_spots_and_centre(out, result.search, result.centre);
  out << "  \"candidates\": [";
  // `top` must not be negative: converted to std::size_t it would become a huge number and limit
  // nothing. With 8 zones and a top of 5, five are written.
  const std::size_t shown = std::min(result.zones.size(), static_cast<std::size_t>(top));
  for (std::size_t i = 0; i < shown; ++i) {
    out << (i == 0 ? "\n    {" : ",\n    {");
    write_zone_members(out, result.zones[i]);
    out << "}";
  }
  out << (shown == 0 ? "],\n" : "\n  ],\n");
  write_search_flags(out, result.scale_fitted, result.centre_ambiguous);
  // No comma here, because the member written by either branch below starts with one.
  out << "  \"accepted\": " << (result.accepted ? "true" : "false");
  // An accepted result must hold at least one zone, as front() needs it. The fit is taken from the
  // full list, so it is written even when `top` is 0 and no candidate is shown.
  if (result.accepted) {
    out << ",\n  \"fit\": " << json_fit(result.zones.front());
  } else {
    out << ",\n  \"verdict\": " << json_string(result.verdict);
  }
  out << "\n}\n";
}

void write_phase_index_json(std::ostream& out, const Phase_Identification& result, int top) {
  write_spots_and_centre(out, result.search, result.centre);
  out << "  \"phases\": [";
  for (std::size_t p = 0; p < result.phases.size(); ++p) {
    out << (p == 0 ? "" : ", ") << json_string(result.phases[p]);
  }
  out << "],\n  \"candidates\": [";
  const std::size_t shown = std::min(result.candidates.size(), static_cast<std::size_t>(top));
  for (std::size_t i = 0; i < shown; ++i) {
    // A candidate holds its phase as an index into result.phases, which must therefore keep the
    // order it had when the candidates were made.
    const Phase_Candidate& c = result.candidates[i];
    out << (i == 0 ? "\n    {" : ",\n    {") << "\"phase\": " << json_string(result.phases[c.phase])
        << ", \"confident\": " << (c.confident ? "true" : "false")
        << ", \"accepted\": " << (c.shortfall.empty() ? "true" : "false") << ", ";
    write_zone_members(out, c.zone);
    out << "}";
  }
  out << (shown == 0 ? "],\n" : "\n  ],\n");
  write_search_flags(out, result.scale_fitted, result.centre_ambiguous);
  out << "  \"confident\": " << (result.confident ? "true" : "false");
  // As with an accepted indexing, a confident result must have a first candidate, and `top` has no
  // bearing on it.
  if (result.confident) {
    const Phase_Candidate& first = result.candidates.front();
    out << ",\n  \"phase\": " << json_string(result.phases[first.phase])
        << ",\n  \"fit\": " << json_fit(first.zone);
  } else {
    out << ",\n  \"verdict\": " << json_string(result.verdict);
  }
  out << "\n}\n";
}

}  // namespace orlenta
