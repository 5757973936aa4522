#include "pattern_indexing/auto_indexing.h"

#include <algorithm>
#include <cmath>

#include "control/units.h"
#include "image/pattern_centre.h"
#include "indexing/measured_spots.h"
#include "indexing/spot_geometry.h"
#include "pattern_indexing/zone_simulation.h"

namespace orlenta {

namespace {

// The identification reads radii in mm; any camera length serves, since only the conversion
// from nm^-1 has to agree.
constexpr double identification_camera_m = 1.0;
// Two spots closer to a line than this angle do not span a net.
constexpr double min_spanning_deg = 15.0;
// Shorter vectors (px) are too close to the beam to read an angle from.
constexpr double min_vector_px = 3.0;
// Simulated spots this close to the image's edge (px) may have been missed by the finder.
constexpr double edge_margin_px = 4.0;

// A found spot that may take part in a triple: its g in pixels (x right, y down), measured
// against its Friedel mate when it has one.
struct Short_Spot {
  std::size_t found = 0;
  std::optional<std::size_t> mate;
  double gx_px = 0.0;
  double gy_px = 0.0;
  double length() const { return std::hypot(gx_px, gy_px); }
};

bool spans(const Short_Spot& a, const Short_Spot& b) {
  const double cross = a.gx_px * b.gy_px - a.gy_px * b.gx_px;
  return std::fabs(cross) > std::sin(radians(min_spanning_deg)) * a.length() * b.length();
}

// The centre as the median of the midpoints of the strong spots and their mirrors through the
// first guess that lie within `search_px`: a guess from a few weak pairs or from the beam's
// saturated disc may be off by pixels, more than a tight pairing allows.
Pixel_Point refined_centre(std::span<const Found_Spot> found, const Pixel_Point& guess,
                           std::size_t strong, double search_px) {
  std::vector<double> xs;
  std::vector<double> ys;
  for (std::size_t i = 0; i < std::min(strong, found.size()); ++i) {
    const double mirror_x = 2 * guess.x_px - found[i].x_px;
    const double mirror_y = 2 * guess.y_px - found[i].y_px;
    double closest = search_px;
    std::optional<std::size_t> mate;
    for (std::size_t j = 0; j < found.size(); ++j) {
      const double d = std::hypot(found[j].x_px - mirror_x, found[j].y_px - mirror_y);
      if (j != i && d <= closest) {
        closest = d;
        mate = j;
      }
    }
    if (mate) {
      xs.push_back(0.5 * (found[i].x_px + found[*mate].x_px));
      ys.push_back(0.5 * (found[i].y_px + found[*mate].y_px));
    }
  }
  if (xs.size() < 3) {
    return guess;
  }
  const auto median = [](std::vector<double>& v) {
    const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), middle, v.end());
    return *middle;
  };
  return {median(xs), median(ys)};
}

std::vector<Short_Spot> short_spots(std::span<const Found_Spot> found, const Pixel_Point& centre,
                                    const Auto_Index_Options& options) {
  const std::size_t strong = std::min(options.indexing_spots, found.size());
  std::vector<Short_Spot> paired;
  std::vector<Short_Spot> single;
  std::vector<bool> taken(found.size(), false);
  for (std::size_t i = 0; i < strong; ++i) {
    if (taken[i]) {
      continue;
    }
    const Found_Spot& p = found[i];
    const double mirror_x = 2 * centre.x_px - p.x_px;
    const double mirror_y = 2 * centre.y_px - p.y_px;
    std::optional<std::size_t> mate;
    double closest = options.friedel_tolerance_px;
    for (std::size_t j = 0; j < found.size(); ++j) {
      const double d = std::hypot(found[j].x_px - mirror_x, found[j].y_px - mirror_y);
      if (j != i && d <= closest) {
        closest = d;
        mate = j;
      }
    }
    Short_Spot s{i, mate, p.x_px - centre.x_px, p.y_px - centre.y_px};
    if (mate) {
      taken[*mate] = true;
      s.gx_px = 0.5 * (p.x_px - found[*mate].x_px);
      s.gy_px = 0.5 * (p.y_px - found[*mate].y_px);
    }
    if (s.length() >= min_vector_px) {
      (mate ? paired : single).push_back(s);
    }
  }
  // Spots with a mate are real reflections and read without the centre's error; the others
  // serve only when too few have one.
  std::vector<Short_Spot>& chosen = paired.size() >= 3 ? paired : single;
  if (&chosen == &single) {
    single.insert(single.end(), paired.begin(), paired.end());
  }
  std::stable_sort(chosen.begin(), chosen.end(), [](const Short_Spot& a, const Short_Spot& b) {
    return a.length() < b.length();
  });
  return chosen;
}

// Triples of short spots: the shortest, the shortest that spans a net with it, and the
// shortest that spans a net with both; then the same without the shortest spot, and so on, so
// that a stray spot (of another Laue zone, or a speck) spoils only some triples.
std::vector<std::array<Short_Spot, 3>> short_triples(const std::vector<Short_Spot>& spots,
                                                     int count) {
  std::vector<std::array<Short_Spot, 3>> triples;
  for (std::size_t first = 0; first < spots.size() && static_cast<int>(triples.size()) < count;
       ++first) {
    const auto rest = spots.begin() + static_cast<std::ptrdiff_t>(first);
    const Short_Spot& s1 = *rest;
    const auto second =
        std::find_if(rest, spots.end(), [&](const Short_Spot& s) { return spans(s1, s); });
    if (second == spots.end()) {
      continue;
    }
    const auto third = std::find_if(
        rest, spots.end(), [&](const Short_Spot& s) { return spans(s1, s) && spans(*second, s); });
    if (third == spots.end()) {
      continue;
    }
    triples.push_back({s1, *second, *third});
  }
  return triples;
}

struct Zone_Lead {
  Zone_Candidate candidate;
  std::array<Short_Spot, 3> triple;
  int rank = 0;
};

Zone_Axis opposite(const Zone_Axis& z) {
  return {-z.u, -z.v, -z.w};
}

double net_score(const Indexed_Zone& z, double missed_weight) {
  return z.fit.matched - missed_weight * z.missed;
}

bool better_zone(const Indexed_Zone& a, const Indexed_Zone& b, double missed_weight) {
  const double sa = net_score(a, missed_weight);
  const double sb = net_score(b, missed_weight);
  if (sa != sb) {
    return sa > sb;
  }
  return a.fit.residual_px < b.fit.residual_px;
}

struct Frame {
  int width_px = 0;
  int height_px = 0;
  Pixel_Point centre;
  double beam_radius_px = 0.0;
  double max_reciprocal_length = 0.0;  // nm^-1, the farthest corner at the widest scale
};

// Simulated spots in view (inside the image, off the beam's disc, no farther out than the
// farthest matched one) that no found spot took.
int missed_spots(const Spot_Match& match, std::span<const Simulated_Spot> simulated,
                 const Frame& frame) {
  double reach = 0;
  for (const Spot_Pair& p : match.pairs) {
    reach = std::max(reach, std::hypot(p.simulated.x_nm_inv, p.simulated.y_nm_inv));
  }
  int in_view = 0;
  const Detector_Calibration& c = match.fit.calibration;
  for (const Simulated_Spot& s : simulated) {
    const Pixel_Point p = to_pixels(c, s.g);
    if (std::hypot(s.g.x_nm_inv, s.g.y_nm_inv) <= reach && p.x_px >= edge_margin_px &&
        p.y_px >= edge_margin_px && p.x_px <= frame.width_px - 1 - edge_margin_px &&
        p.y_px <= frame.height_px - 1 - edge_margin_px &&
        std::hypot(p.x_px - c.centre_x_px, p.y_px - c.centre_y_px) > frame.beam_radius_px) {
      ++in_view;
    }
  }
  return std::max(0, in_view - match.fit.matched);
}

// Fits one handedness of a lead's zone, starting from the pairs its triple gives.
std::optional<Indexed_Zone> fit_zone(const Zone_Lead& lead, const Zone_Axis& zone,
                                     std::span<const Found_Spot> found,
                                     const Auto_Index_Query& query, const Frame& frame) {
  const Result<Zone_Simulation> simulation =
      simulate_zone(query.crystal, query.accvolt, zone, frame.max_reciprocal_length);
  if (!simulation) {
    return std::nullopt;
  }
  const auto simulated_at = [&](const Miller_Index& g) -> std::optional<Reciprocal_Point> {
    const auto it = std::find(simulation->indices.begin(), simulation->indices.end(), g);
    if (it == simulation->indices.end()) {
      return std::nullopt;
    }
    return simulation->spots[static_cast<std::size_t>(it - simulation->indices.begin())].g;
  };
  std::vector<Spot_Pair> pairs;
  for (std::size_t i = 0; i < lead.triple.size(); ++i) {
    const Short_Spot& s = lead.triple[i];
    const Miller_Index& g = lead.candidate.spots[i];
    if (const auto at = simulated_at(g)) {
      pairs.push_back({{found[s.found].x_px, found[s.found].y_px}, *at});
    }
    const auto mate_at = simulated_at({-g.h, -g.k, -g.l});
    if (s.mate && mate_at) {
      pairs.push_back({{found[*s.mate].x_px, found[*s.mate].y_px}, *mate_at});
    }
  }
  const Flip_Choice flip = query.flip ? Flip_Choice::flipped : Flip_Choice::keep_unflipped;
  const Result<Calibration_Fit> start = fit_calibration(pairs, flip);
  if (!start) {
    return std::nullopt;
  }
  const Result<Spot_Match> match =
      match_and_fit(found, simulation->spots, start->calibration, query.options.match);
  if (!match) {
    return std::nullopt;
  }
  Indexed_Zone out;
  out.zone = zone;
  for (const Short_Spot& s : lead.triple) {
    out.identified_px.push_back({found[s.found].x_px, found[s.found].y_px});
  }
  out.identified = lead.candidate.spots;
  out.identification_score = lead.candidate.score;
  out.fit = match->fit;
  out.missed = missed_spots(*match, simulation->spots, frame);
  if (query.pixel_size_mm) {
    const Camera_Setting camera = camera_setting(query.accvolt, identification_camera_m);
    out.camera_constant_nm_mm = *query.pixel_size_mm / out.fit.calibration.scale_nm_inv_per_px;
    out.camera_length_mm = out.camera_constant_nm_mm / camera.wavelength;
  }
  return out;
}

Status check_query(const Auto_Index_Query& query) {
  if (!(query.scale_nm_inv_per_px > 0) || !std::isfinite(query.scale_nm_inv_per_px)) {
    return failure("the scale must be a positive number of nm^-1 per pixel");
  }
  if (!(query.accvolt > 0) || !std::isfinite(query.accvolt)) {
    return failure("the voltage must be a positive number of kV");
  }
  if (query.pixel_size_mm && !(*query.pixel_size_mm > 0 && std::isfinite(*query.pixel_size_mm))) {
    return failure("the detector's pixel size must be a positive number of mm");
  }
  const Auto_Index_Options& o = query.options;
  if (!(o.scale_uncertainty >= 0 && o.scale_uncertainty < 1) || !(o.radius_tolerance > 0) ||
      !(o.angle_tolerance > 0) || o.triples < 1 || o.candidates_per_triple < 1 ||
      o.candidates_fitted < 1) {
    return failure("the indexing options are out of range");
  }
  return {};
}

}  // namespace

Result<Auto_Index_Result> auto_index_spots(const Spot_Search& search, int width_px, int height_px,
                                           const Auto_Index_Query& query) {
  if (Status checked = check_query(query); !checked) {
    return failure(checked.error());
  }
  Auto_Index_Result result;
  result.search = search;
  // The beam's disc is the first guess: a pattern is symmetric about every point of its net
  // and every midpoint too, and the symmetry of the spots alone may pick one of those.
  if (query.centre) {
    result.centre = *query.centre;
  } else if (search.direct_beam) {
    result.centre = {search.direct_beam->x_px, search.direct_beam->y_px};
  } else if (const std::optional<Pattern_Centre> found =
                 find_pattern_centre(search.spots, search.direct_beam)) {
    result.centre = found->centre;
  } else {
    return failure("no direct beam and no centre of symmetry was found");
  }

  const Auto_Index_Options& options = query.options;
  result.centre =
      refined_centre(search.spots, result.centre, options.indexing_spots, options.centre_search_px);
  const std::vector<Short_Spot> spots = short_spots(search.spots, result.centre, options);
  const std::vector<std::array<Short_Spot, 3>> triples = short_triples(spots, options.triples);
  if (triples.empty()) {
    return failure("fewer than three found spots span a net");
  }

  // Each triple's best zones; the first ranks of every triple come first.
  const Camera_Setting camera = camera_setting(query.accvolt, identification_camera_m);
  const double mm_per_px = camera_radius(camera, query.scale_nm_inv_per_px);
  std::vector<Zone_Lead> leads;
  for (std::size_t t = 0; t < triples.size(); ++t) {
    std::vector<Screen_Position> positions;
    for (const Short_Spot& s : triples[t]) {
      positions.push_back({s.gx_px * mm_per_px, -s.gy_px * mm_per_px});
    }
    Result<Measured_Spots> measured = measure_spots(positions);
    if (!measured) {
      continue;
    }
    Zone_Query zone_query;
    zone_query.crystal = query.crystal;
    zone_query.accvolt = query.accvolt;
    zone_query.camera_length = identification_camera_m;
    zone_query.spots = std::move(*measured);
    zone_query.tolerances.radius_fraction = options.scale_uncertainty + options.radius_tolerance;
    zone_query.tolerances.angle = options.angle_tolerance;
    // Only the first triple holds the two shortest spots that span the net.
    zone_query.ranking.spots_span_cell = t == 0;
    const Result<std::vector<Zone_Candidate>> candidates = identify_zone(zone_query);
    if (!candidates) {
      return failure(candidates.error());
    }
    const int kept = std::min(options.candidates_per_triple, static_cast<int>(candidates->size()));
    for (int r = 0; r < kept; ++r) {
      leads.push_back({(*candidates)[static_cast<std::size_t>(r)], triples[t], r});
    }
  }
  std::stable_sort(leads.begin(), leads.end(),
                   [](const Zone_Lead& a, const Zone_Lead& b) { return a.rank < b.rank; });

  Frame frame;
  frame.width_px = width_px;
  frame.height_px = height_px;
  frame.centre = result.centre;
  frame.beam_radius_px = search.direct_beam ? search.direct_beam->radius_px : 0.0;
  double corner_px = 0;
  for (double x : {0.0, width_px - 1.0}) {
    for (double y : {0.0, height_px - 1.0}) {
      corner_px = std::max(corner_px, std::hypot(x - result.centre.x_px, y - result.centre.y_px));
    }
  }
  frame.max_reciprocal_length =
      corner_px * query.scale_nm_inv_per_px * (1 + options.scale_uncertainty);

  std::vector<Zone_Axis> tried;
  for (const Zone_Lead& lead : leads) {
    if (static_cast<int>(tried.size()) >= options.candidates_fitted) {
      break;
    }
    const Zone_Axis z = lead.candidate.zone;
    if (std::find(tried.begin(), tried.end(), z) != tried.end() ||
        std::find(tried.begin(), tried.end(), opposite(z)) != tried.end()) {
      continue;
    }
    tried.push_back(z);
    std::optional<Indexed_Zone> best;
    for (const Zone_Axis& handed : {z, opposite(z)}) {
      std::optional<Indexed_Zone> fitted = fit_zone(lead, handed, search.spots, query, frame);
      if (fitted && (!best || better_zone(*fitted, *best, options.missed_weight))) {
        best = std::move(fitted);
      }
    }
    if (best) {
      result.zones.push_back(std::move(*best));
    }
  }
  if (result.zones.empty()) {
    return failure("no candidate zone lays its spots onto the found ones");
  }
  std::stable_sort(result.zones.begin(), result.zones.end(),
                   [&](const Indexed_Zone& a, const Indexed_Zone& b) {
                     return better_zone(a, b, options.missed_weight);
                   });
  return result;
}

Result<Auto_Index_Result> auto_index(const Pattern_Image& image, const Auto_Index_Query& query) {
  if (Status checked = check_query(query); !checked) {
    return failure(checked.error());
  }
  const Spot_Search search = find_spots(image, query.spot_finder);
  return auto_index_spots(search, image.width(), image.height(), query);
}

}  // namespace orlenta
