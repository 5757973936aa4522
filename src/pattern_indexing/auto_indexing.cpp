/*
 * Finds which zone axis of a crystal explains the spots of a diffraction pattern. A net is laid
 * through the found spots, candidate origins on it are ordered by symmetry, and each index
 * assignment of the net is scored cheaply by predict. Only the best predictions go on to fit_zone,
 * which simulates the zone and refines the calibration; the fitted zones are merged, ranked and
 * judged against the query's limits. All this happens on undistorted positions: the entry point
 * straightens spots and centre first and put_back returns the result to the recording. The leading
 * entries of the spot list are taken as the strong ones, so its order matters throughout.
 */
#include "pattern_indexing/auto_indexing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "image/pattern_centre.h"
#include "pattern_indexing/net_identification.h"
#include "pattern_indexing/zone_simulation.h"

namespace orlenta {

namespace {

// Simulated spots this close to the image's edge (px) may have been missed by the finder.
constexpr double edge_margin_px = 4.0;
// The simulation reaches this much beyond the farthest corner at the fitted scale.
constexpr double reach_allowance = 1.05;
// Two fitted zones of one axis whose scales agree this closely (relative) are one answer.
constexpr double same_scale = 0.01;
constexpr double percent = 100.0;
// What one unit of index sum costs in the ranking score; the figure of merit it is set against
// runs from 0 to 1.
constexpr double simplicity_weight = 0.01;

Pixel_Point at(const Found_Spot& s) {
  return {s.x_px, s.y_px};
}

double distance(const Pixel_Point& p, const Pixel_Point& q) {
  return std::hypot(p.x_px - q.x_px, p.y_px - q.y_px);
}

Zone_Axis opposite(const Zone_Axis& z) {
  return {-z.u, -z.v, -z.w};
}

// The sum of the absolute indices: smaller means simpler, and a zone and its opposite come out
// equal.
int simplicity(const Zone_Axis& z) {
  return std::abs(z.u) + std::abs(z.v) + std::abs(z.w);
}

// The found spots sorted along x, for the spot nearest a point.
class Spot_Lookup {
 public:
  // Sorts indices rather than spots, so that nearest returns a place in the original list, which
  // also tells whether the spot is strong. Only a span is kept: the spots must outlive the lookup
  // and must not be changed meanwhile.
  explicit Spot_Lookup(std::span<const Found_Spot> spots) : spots_(spots), order_(spots.size()) {
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    std::sort(order_.begin(), order_.end(),
              [&](std::size_t i, std::size_t j) { return spots[i].x_px < spots[j].x_px; });
  }

  // The index of the nearest spot within `tolerance` of p.
  std::optional<std::size_t> nearest(const Pixel_Point& p, double tolerance) const {
    // Skips to the first spot with x of at least p.x - tolerance; the loop ends past p.x +
    // tolerance, so distances are measured only in that strip.
    auto it = std::lower_bound(order_.begin(), order_.end(), p.x_px - tolerance,
                               [&](std::size_t i, double x) { return spots_[i].x_px < x; });
    std::optional<std::size_t> best;
    double closest = tolerance;
    for (; it != order_.end() && spots_[*it].x_px <= p.x_px + tolerance; ++it) {
      const double d = distance(at(spots_[*it]), p);
      // A spot exactly at the tolerance still counts, and of two equally near spots the later one
      // in x order wins.
      if (d <= closest) {
        closest = d;
        best = *it;
      }
    }
    return best;
  }

 private:
  std::span<const Found_Spot> spots_;
  std::vector<std::size_t> order_;
};

// A known distortion taken out of the recording about the image's middle, and put back.
struct Straightening {
  Elliptical_Distortion distortion;
  Pixel_Point middle;

  Pixel_Point undistorted(const Pixel_Point& p) const {
    return distortion.none() ? p : moved(undistortion_matrix(distortion), p);
  }
  Pixel_Point recorded(const Pixel_Point& p) const {
    return distortion.none() ? p : moved(distortion_matrix(distortion), p);
  }

 private:
  // The matrix acts on the offset from the middle, so the middle itself does not move and both
  // directions share the same fixed point.
  Pixel_Point moved(const Offset_Matrix& m, const Pixel_Point& p) const {
    const Pixel_Offset d = m({p.x_px - middle.x_px, p.y_px - middle.y_px});
    return {middle.x_px + d.dx_px, middle.y_px + d.dy_px};
  }
};

// The recording's frame; positions are on the spots undistorted.
struct Frame {
  int width_px = 0;
  int height_px = 0;
  double beam_radius_px = 0.0;
  std::size_t strong = 0;  // the brightest found spots count as strong
  Straightening straightening;

  // Takes undistorted positions. The edge test goes back to recorded pixels, where the image is a
  // plain rectangle; the beam's disc is tested undistorted. With a width of 512 and the margin of
  // 4, x may run from 4 to 507.
  bool in_view(const Pixel_Point& p, const Pixel_Point& origin) const {
    const Pixel_Point r = straightening.recorded(p);
    return r.x_px >= edge_margin_px && r.y_px >= edge_margin_px &&
           r.x_px <= width_px - 1 - edge_margin_px && r.y_px <= height_px - 1 - edge_margin_px &&
           distance(p, origin) > beam_radius_px;
  }

  // The distance from the origin to the farthest corner, with the corners undistorted so that both
  // ends are in the same frame. It bounds how far the simulation has to reach.
  double corner_px(const Pixel_Point& origin) const {
    double far = 0;
    for (double x : {0.0, width_px - 1.0}) {
      for (double y : {0.0, height_px - 1.0}) {
        far = std::max(far, distance(straightening.undistorted({x, y}), origin));
      }
    }
    return far;
  }
};

struct Origin {
  Pixel_Point at;
  // The Friedel agreement about this point, or 0 when none could be given.
  double agreement = 0.0;
};

struct Merit {
  int matched = 0;
  int missed = 0;
  // A share of the number of spots when set by predict, but of the simulated intensity when set by
  // fit_zone, so figures from the two stages are not directly comparable.
  double missed_share = 0.0;
  int strong_explained = 0;
  double figure = 0.0;
};

// The figure is the explained part of the strong spots times the part not missed: 18 of 20 strong
// spots with a missed share of 0.1 give 0.9 * 0.9 = 0.81. Without strong spots it stays 0.
Merit merit_of(int matched, int missed, double missed_share, int strong_explained,
               std::size_t strong) {
  Merit m{matched, missed, missed_share, strong_explained, 0.0};
  if (strong > 0) {
    m.figure =
        static_cast<double>(strong_explained) / static_cast<double>(strong) * (1 - missed_share);
  }
  return m;
}

// The spots the net predicts for an assignment about an origin, and which found ones they
// fall on.
struct Prediction {
  Net_Assignment assignment;
  Origin origin;
  Merit merit;
  std::vector<std::pair<std::size_t, Miller_Index>> pairs;  // found spot, reflection
};

// Scores an assignment from the net's geometry alone, without a simulation, so that many can be
// compared. Each found spot is given to at most one reflection, the first to reach it in the order
// of i and j.
Prediction predict(const Net_Assignment& assignment, const Origin& origin, const Spot_Net& net,
                   std::span<const Found_Spot> found, const Spot_Lookup& lookup,
                   const Indexing_Crystal& crystal, const Frame& frame, double tolerance) {
  Prediction out{assignment, origin, {}, {}};
  // Predictions are counted only out to the farthest strong spot plus the tolerance, so
  // reflections beyond the visible pattern are not held against the assignment.
  double reach = 0;
  for (std::size_t i = 0; i < std::min(frame.strong, found.size()); ++i) {
    reach = std::max(reach, distance(at(found[i]), origin.at));
  }
  reach += tolerance;
  // Every reflection of the zone is (i g1 + j g2) / d for whole i, j.
  const Zone_Axis c = cross(assignment.g1, assignment.g2);
  // The net may be coarser than the zone's lattice. With g1 = (2 0 0), g2 = (0 2 0) and the cross
  // product (0 0 4), d is 4, and i = 2, j = 0 gives (1 0 0) at half of net.a. The remainders below
  // need d above 0, so g1 and g2 must not be parallel.
  const int d = std::gcd(std::gcd(std::abs(c.u), std::abs(c.v)), std::abs(c.w));
  const double area = std::fabs(net.a.x_px * net.b.y_px - net.a.y_px * net.b.x_px);
  // The cell's area over its longer side is the narrower row spacing, which bounds both indices.
  // Sides of 20 and 30 px at a right angle give 600 / 30 = 20 px; a reach of 100 px then needs 5 +
  // 1 = 6 steps, times d because i and j count d-ths of a net vector.
  const double row_px = area / std::max(net.a.length(), net.b.length());
  const int span = d * (static_cast<int>(std::ceil(reach / row_px)) + 1);
  std::vector<bool> taken(found.size(), false);
  int predicted = 0;
  int matched = 0;
  int strong_explained = 0;
  for (int i = -span; i <= span; ++i) {
    for (int j = -span; j <= span; ++j) {
      const Miller_Index sum{i * assignment.g1.h + j * assignment.g2.h,
                             i * assignment.g1.k + j * assignment.g2.k,
                             i * assignment.g1.l + j * assignment.g2.l};
      // Leaves out the direct beam and the combinations whose indices would not be whole.
      if ((i == 0 && j == 0) || sum.h % d != 0 || sum.k % d != 0 || sum.l % d != 0) {
        continue;
      }
      const Miller_Index g{sum.h / d, sum.k / d, sum.l / d};
      const double fi = static_cast<double>(i) / d;
      const double fj = static_cast<double>(j) / d;
      const Pixel_Point p{origin.at.x_px + fi * net.a.x_px + fj * net.b.x_px,
                          origin.at.y_px + fi * net.a.y_px + fj * net.b.y_px};
      // Forbidden reflections are not predicted, so their absence is no miss.
      if (distance(p, origin.at) > reach || !frame.in_view(p, origin.at) ||
          crystal_forbids(crystal, g)) {
        continue;
      }
      ++predicted;
      const std::optional<std::size_t> f = lookup.nearest(p, tolerance);
      // If the nearest found spot is already taken, the prediction counts as missed; no second
      // nearest is looked for.
      if (f && !taken[*f]) {
        taken[*f] = true;
        ++matched;
        strong_explained += *f < frame.strong ? 1 : 0;
        out.pairs.emplace_back(*f, g);
      }
    }
  }
  const int missed = predicted - matched;
  // An assignment that predicts nothing gets a share of 1 and thus a figure of 0. The strong count
  // is capped at the number found: with 6 spots and a setting of 20, explaining all 6 is full
  // marks.
  out.merit =
      merit_of(matched, missed, predicted > 0 ? static_cast<double>(missed) / predicted : 1.0,
               strong_explained, std::min(frame.strong, found.size()));
  return out;
}

struct Misses {
  int count = 0;
  double share = 0.0;  // of the simulated intensity in view
};

// Simulated spots in view (inside the image, off the beam's disc, no farther out than
// `reach`, nm^-1) that no found spot took, and their share of the simulated intensity in view:
// a faint reflection may well be missed, a strong one not.
Misses missed_spots(const Spot_Match& match, std::span<const Simulated_Spot> simulated,
                    const Frame& frame, double reach) {
  // The fitted calibration, not the predicted origin, decides where simulated spots fall and hence
  // which are in view.
  const Detector_Calibration& c = match.fit.calibration;
  const Pixel_Point centre{c.centre_x_px, c.centre_y_px};
  int in_view = 0;
  double total = 0;
  double missed = 0;
  for (const Simulated_Spot& s : simulated) {
    if (std::hypot(s.g.x_nm_inv, s.g.y_nm_inv) > reach ||
        !frame.in_view(to_pixels(c, s.g), centre)) {
      continue;
    }
    ++in_view;
    total += s.intensity;
    // Spots are recognised by exactly equal coordinates, which relies on the pairs carrying the
    // simulated positions unchanged.
    const bool taken = std::any_of(match.pairs.begin(), match.pairs.end(), [&](const Spot_Pair& p) {
      return p.simulated.x_nm_inv == s.g.x_nm_inv && p.simulated.y_nm_inv == s.g.y_nm_inv;
    });
    missed += taken ? 0.0 : s.intensity;
  }
  // The matches counted by the fit may include spots beyond the reach or out of view, so the
  // difference is kept from going below 0. With no intensity in view the share is 1, the worst
  // value.
  return {std::max(0, in_view - match.fit.matched), total > 0 ? missed / total : 1.0};
}

// Fits one handedness of a predicted zone: the pairs of the prediction give the start, the
// matcher refines centre, rotation and scale over all found spots.
std::optional<Indexed_Zone> fit_zone(const Prediction& prediction, const Zone_Axis& zone,
                                     const Spot_Net& net, std::span<const Found_Spot> found,
                                     const Auto_Index_Query& query, const Frame& frame) {
  // Pixels times nm^-1 per pixel: a farthest corner at 360 px and a scale of 0.01 give 3.6 nm^-1,
  // and 3.78 with the allowance.
  const double reach_nm_inv = frame.corner_px(prediction.origin.at) *
                              prediction.assignment.scale_nm_inv_per_px * reach_allowance;
  const Result<Zone_Simulation> simulation =
      simulate_zone(query.crystal, query.accvolt, zone, reach_nm_inv);
  if (!simulation) {
    return std::nullopt;
  }
  // The prediction gives the indices and this zone's simulation their positions, so the same
  // prediction can start either handedness. Reflections that the simulation does not contain are
  // left out.
  std::vector<Spot_Pair> pairs;
  for (const auto& [f, g] : prediction.pairs) {
    const auto it = std::find(simulation->indices.begin(), simulation->indices.end(), g);
    if (it != simulation->indices.end()) {
      const std::size_t row = static_cast<std::size_t>(it - simulation->indices.begin());
      pairs.push_back({at(found[f]), simulation->spots[row].g});
    }
  }
  // The flip is set by the query and not left to the fit; otherwise a mirrored pattern could be
  // fitted by the wrong sense of the zone.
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
  const std::size_t strong = std::min(frame.strong, found.size());
  // Misses count out to the farthest strong spot matched: farther out the faint reflections
  // thin out.
  int strong_explained = 0;
  double reach = 0;
  for (const Spot_Pair& p : match->pairs) {
    for (std::size_t i = 0; i < strong; ++i) {
      // A pair holds the found spot's position but not its index, so strong spots are found again
      // by equal coordinates.
      if (found[i].x_px == p.found.x_px && found[i].y_px == p.found.y_px) {
        ++strong_explained;
        reach = std::max(reach, std::hypot(p.simulated.x_nm_inv, p.simulated.y_nm_inv));
        break;
      }
    }
  }
  const Misses misses = missed_spots(*match, simulation->spots, frame, reach);
  const Merit merit =
      merit_of(match->fit.matched, misses.count, misses.share, strong_explained, strong);
  Indexed_Zone out;
  out.zone = zone;
  const Pixel_Point& o = prediction.origin.at;
  // The ends of the two net vectors from the predicted origin, not from the refined centre, in the
  // same order as g1 and g2 in identified.
  out.identified_px = {{o.x_px + net.a.x_px, o.y_px + net.a.y_px},
                       {o.x_px + net.b.x_px, o.y_px + net.b.y_px}};
  out.identified = {prediction.assignment.g1, prediction.assignment.g2};
  out.identification_score = prediction.assignment.misfit;
  out.fit = match->fit;
  out.missed = merit.missed;
  out.missed_share = merit.missed_share;
  out.strong = static_cast<int>(strong);
  out.strong_explained = merit.strong_explained;
  out.figure_of_merit = merit.figure;
  out.origin_agreement = prediction.origin.agreement;
  if (query.scale_nm_inv_per_px) {
    // Relative and signed: a fitted 0.0102 against a given 0.0100 is +0.02.
    out.scale_error = out.fit.calibration.scale_nm_inv_per_px / *query.scale_nm_inv_per_px - 1;
  }
  if (query.pixel_size_mm) {
    // A pixel of 0.05 mm at 0.01 nm^-1 per pixel gives 5 nm mm; with a wavelength of 0.0025 nm the
    // camera length is 2000 mm.
    out.camera_constant_nm_mm = *query.pixel_size_mm / out.fit.calibration.scale_nm_inv_per_px;
    out.camera_length_mm = out.camera_constant_nm_mm / simulation->wavelength_nm;
  }
  return out;
}

// The first guess of the direct beam: the given centre, the beam's disc, the centre of
// symmetry of the spots, or their middle.
Pixel_Point centre_hint(const Spot_Search& search, const Auto_Index_Query& query,
                        std::size_t strong) {
  if (query.centre) {
    return *query.centre;
  }
  if (search.direct_beam) {
    return {search.direct_beam->x_px, search.direct_beam->y_px};
  }
  if (const std::optional<Pattern_Centre> found =
          find_pattern_centre(search.spots, search.direct_beam)) {
    return found->centre;
  }
  Pixel_Point middle{};
  // Only the leading spots are averaged. With none the loop does not run, so nothing is divided by
  // 0.
  const std::size_t n = std::min(strong, search.spots.size());
  for (std::size_t i = 0; i < n; ++i) {
    middle.x_px += search.spots[i].x_px / static_cast<double>(n);
    middle.y_px += search.spots[i].y_px / static_cast<double>(n);
  }
  return middle;
}

// The net points that may be the direct beam, the most likely first: within the centre's
// uncertainty when it is given (the nearest one at least), else within a few cells of the
// hint, ordered by the Friedel agreement about them.
std::vector<Origin> origin_choices(const Spot_Net& net, const Spot_Search& search,
                                   const Pixel_Point& hint, const Auto_Index_Query& query,
                                   const Frame& frame) {
  const Auto_Index_Options& o = query.options;
  const bool given = query.centre && query.centre_uncertainty_px;
  // A given uncertainty is widened by the spot tolerance, since the net point itself is known no
  // better than that; otherwise the radius is counted in lengths of net.b.
  const double radius = given ? *query.centre_uncertainty_px + o.spot_tolerance_px
                              : o.origin_search_cells * net.b.length();
  const double area = std::fabs(net.a.x_px * net.b.y_px - net.a.y_px * net.b.x_px);
  // Enough steps to cover the radius for both indices as long as b is no shorter than a. Sides of
  // 20 and 30 px at a right angle and a radius of 45 px give 2.25, rounded up to 3; the extra step
  // allows for the hint lying off the net point.
  const int span = static_cast<int>(std::ceil(radius * net.b.length() / area)) + 1;
  const Pixel_Point nearest = nearest_net_point(net, hint);
  std::vector<Origin> out;
  for (int i = -span; i <= span; ++i) {
    for (int j = -span; j <= span; ++j) {
      const Pixel_Point p{nearest.x_px + i * net.a.x_px + j * net.b.x_px,
                          nearest.y_px + i * net.a.y_px + j * net.b.y_px};
      // The net point nearest the hint is kept whatever the radius, so the list is never empty and
      // index_spots may take its front.
      if ((i == 0 && j == 0) || distance(p, hint) <= radius) {
        const std::optional<double> agreement =
            friedel_agreement(search.spots, frame.strong, p, frame.width_px, frame.height_px,
                              o.spot_tolerance_px, edge_margin_px);
        out.push_back({p, agreement.value_or(0.0)});
      }
    }
  }
  // Points of equal agreement keep the order of the loops, which makes the choice repeatable.
  std::stable_sort(out.begin(), out.end(),
                   [](const Origin& x, const Origin& y) { return x.agreement > y.agreement; });
  return out;
}

std::string zone_text(const Zone_Axis& z) {
  return "[" + std::to_string(z.u) + " " + std::to_string(z.v) + " " + std::to_string(z.w) + "]";
}

}  // namespace

// Names the first limit the zone breaks, in the order tested here, and returns an empty string
// when it keeps them all. A value exactly at a limit passes. The test for no strong spots comes
// first because the share divides by their number.
std::string zone_shortfall(const Indexed_Zone& zone, const Auto_Index_Options& o) {
  std::array<char, 160> text{};
  if (zone.strong == 0 ||
      static_cast<double>(zone.strong_explained) / zone.strong < o.min_explained_share) {
    std::snprintf(text.data(), text.size(), "explains only %d of %d strong spots",
                  zone.strong_explained, zone.strong);
  } else if (zone.fit.matched < o.min_matched) {
    std::snprintf(text.data(), text.size(), "matches only %d spots", zone.fit.matched);
  } else if (zone.missed_share > o.max_missed_share) {
    std::snprintf(text.data(), text.size(),
                  "misses %d of its %d spots in view, %.0f %% of their intensity", zone.missed,
                  zone.fit.matched + zone.missed, zone.missed_share * percent);
  } else if (zone.fit.residual_px > o.max_residual_px) {
    std::snprintf(text.data(), text.size(), "fits with %.2f px rms", zone.fit.residual_px);
  } else if (zone.scale_error && std::fabs(*zone.scale_error) > o.scale_uncertainty) {
    std::snprintf(text.data(), text.size(), "fits at a scale %.1f %% from the given one",
                  *zone.scale_error * percent);
  } else {
    return {};
  }
  return text.data();
}

// Simple axes win near ties: [1 1 4] with a figure of 0.90 scores 0.84 and falls behind [1 0 0]
// with 0.86, which scores 0.85.
double zone_ranking_score(const Indexed_Zone& z) {
  return z.figure_of_merit - simplicity_weight * simplicity(z.zone);
}

// Equal zones compare false both ways, as the sort requires. The residual decides only when both
// the score and the index sum are equal.
bool ranks_before(const Indexed_Zone& a, const Indexed_Zone& b) {
  if (zone_ranking_score(a) != zone_ranking_score(b)) {
    return zone_ranking_score(a) > zone_ranking_score(b);
  }
  if (simplicity(a.zone) != simplicity(b.zone)) {
    return simplicity(a.zone) < simplicity(b.zone);
  }
  return a.fit.residual_px < b.fit.residual_px;
}

namespace {

// Why the best zone is not the answer; empty when it is.
std::string verdict_of(const Auto_Index_Result& result, const Auto_Index_Query& query) {
  // Looks at the front zone only, so the zones must be sorted by now. An ambiguous beam is
  // reported only when the best zone itself meets the limits.
  if (result.zones.empty()) {
    return "no zone of the crystal matches the net of the found spots";
  }
  if (std::string shortfall = zone_shortfall(result.zones.front(), query.options);
      !shortfall.empty()) {
    return "the best zone " + zone_text(result.zones.front().zone) + " " + shortfall;
  }
  if (result.centre_ambiguous) {
    return "the direct beam is ambiguous: the intensities are as symmetric about another net "
           "point";
  }
  return {};
}

Status check_query(const Auto_Index_Query& query) {
  // An absent value passes, since these entries are optional. The tests here are written so that
  // NaN fails as well, for example !(x > 0) instead of x <= 0.
  const auto positive = [](const std::optional<double>& v) {
    return !v || (*v > 0 && std::isfinite(*v));
  };
  if (!positive(query.scale_nm_inv_per_px)) {
    return failure("the scale must be a positive number of nm^-1 per pixel");
  }
  if (!(query.accvolt > 0) || !std::isfinite(query.accvolt)) {
    return failure("the voltage must be a positive number of kV");
  }
  if (!positive(query.pixel_size_mm)) {
    return failure("the detector's pixel size must be a positive number of mm");
  }
  if (query.centre_uncertainty_px &&
      !(*query.centre_uncertainty_px >= 0 && std::isfinite(*query.centre_uncertainty_px))) {
    return failure("the centre's uncertainty must be a number of pixels of at least 0");
  }
  if (!plausible_distortion(query.distortion)) {
    std::array<char, 100> text{};
    std::snprintf(text.data(), text.size(),
                  "the distortion's ellipticity must be a number from 0 to below %g",
                  max_ellipticity);
    return failure(text.data());
  }
  const Auto_Index_Options& o = query.options;
  if (!(o.scale_uncertainty >= 0 && o.scale_uncertainty < 1) || !(o.ratio_tolerance > 0) ||
      !(o.angle_tolerance > 0) || o.max_index < 1 || o.candidates_fitted < 1 ||
      !(o.spot_tolerance_px > 0) || !(o.origin_search_cells >= 0)) {
    return failure("the indexing options are out of range");
  }
  return {};
}

// The search with its spots and direct beam undistorted.
Spot_Search undistorted_search(const Spot_Search& search, const Straightening& straightening) {
  // Only positions move; the beam's radius and the order of the spots stay, so the leading spots
  // remain the strong ones.
  Spot_Search out = search;
  for (Found_Spot& s : out.spots) {
    const Pixel_Point p = straightening.undistorted({s.x_px, s.y_px});
    s.x_px = p.x_px;
    s.y_px = p.y_px;
  }
  if (out.direct_beam) {
    const Pixel_Point p = straightening.undistorted({out.direct_beam->x_px, out.direct_beam->y_px});
    out.direct_beam->x_px = p.x_px;
    out.direct_beam->y_px = p.y_px;
  }
  return out;
}

// A result found on the undistorted spots, on the recording: the net points distorted back, and
// each calibration with the centre r + D (c' - r) of p = r + D (q - r) and the distortion.
void put_back(Auto_Index_Result& result, const Straightening& straightening) {
  result.centre = straightening.recorded(result.centre);
  for (Indexed_Zone& zone : result.zones) {
    for (Pixel_Point& p : zone.identified_px) {
      p = straightening.recorded(p);
    }
    // The scale and rotation need no change, as they describe the pattern once the distortion is
    // removed. The residual is left in undistorted pixels.
    Detector_Calibration& c = zone.fit.calibration;
    const Pixel_Point centre = straightening.recorded({c.centre_x_px, c.centre_y_px});
    c.centre_x_px = centre.x_px;
    c.centre_y_px = centre.y_px;
    c.distortion = straightening.distortion;
  }
}

// The indexing of spots already undistorted when the frame's straightening is not none.
Result<Auto_Index_Result> index_spots(const Spot_Search& search, const Frame& frame,
                                      const Auto_Index_Query& query) {
  const Auto_Index_Options& options = query.options;
  Auto_Index_Result result;
  result.search = search;
  result.scale_fitted = !query.scale_nm_inv_per_px;
  const Pixel_Point hint = centre_hint(search, query, frame.strong);
  // Set early so that a result without a net still carries a centre.
  result.centre = hint;

  const std::optional<Spot_Net> net = find_spot_net(search.spots, options.net);
  // Finding no net is an answer with a verdict, not a failure; within this function only an error
  // from assign_net makes the call fail.
  if (!net) {
    result.verdict = "the found spots lie on no net";
    return result;
  }
  const std::vector<Origin> origins = origin_choices(*net, search, hint, query, frame);
  result.centre = origins.front().at;
  // A centre given with its uncertainty settles the question. One given without it serves as the
  // hint, and neighbouring net points can still compete.
  const bool uncertain = !(query.centre && query.centre_uncertainty_px);
  // The origins are sorted, so the second is the strongest rival: agreements of 0.80 and 0.78 with
  // a margin of 0.05 are ambiguous, and then both origins are tried.
  result.centre_ambiguous = uncertain && origins.size() > 1 &&
                            origins[1].agreement >= origins[0].agreement - options.origin_margin;
  const std::span<const Origin> tried(origins.data(), result.centre_ambiguous ? 2 : 1);

  Net_Identification_Options identification;
  identification.ratio_tolerance = options.ratio_tolerance;
  identification.angle_tolerance = options.angle_tolerance;
  identification.max_index = options.max_index;
  identification.scale_nm_inv_per_px = query.scale_nm_inv_per_px;
  identification.scale_window = options.scale_uncertainty;
  const Result<std::vector<Net_Assignment>> assignments =
      assign_net(query.crystal, *net, identification);
  if (!assignments) {
    return failure(assignments.error());
  }

  const Spot_Lookup lookup(search.spots);
  std::vector<Prediction> predictions;
  for (const Origin& origin : tried) {
    for (const Net_Assignment& a : *assignments) {
      predictions.push_back(predict(a, origin, *net, search.spots, lookup, query.crystal, frame,
                                    options.spot_tolerance_px));
    }
  }
  // The cheap figures choose which predictions are worth a simulation; those past
  // candidates_fitted are dropped unseen.
  std::stable_sort(
      predictions.begin(), predictions.end(),
      [](const Prediction& x, const Prediction& y) { return x.merit.figure > y.merit.figure; });
  const std::size_t fitted =
      std::min(predictions.size(), static_cast<std::size_t>(options.candidates_fitted));
  for (std::size_t p = 0; p < fitted; ++p) {
    std::optional<Indexed_Zone> best;
    // A zone and its opposite hold the same reflections, so the net cannot tell them apart. Both
    // are fitted and the better one kept; on a tie the assignment's own sense stays, being tried
    // first.
    for (const Zone_Axis& handed :
         {predictions[p].assignment.zone, opposite(predictions[p].assignment.zone)}) {
      std::optional<Indexed_Zone> zone =
          fit_zone(predictions[p], handed, *net, search.spots, query, frame);
      if (zone && (!best || ranks_before(*zone, *best))) {
        best = std::move(zone);
      }
    }
    if (!best) {
      continue;
    }
    // Different assignments or origins can lead to the same answer. Scales of 0.01000 and 0.01005
    // are merged, while 0.0100 and 0.0102 stay two answers, since one axis at two scales means
    // different indices for the spots.
    const auto same = std::find_if(result.zones.begin(), result.zones.end(), [&](const auto& z) {
      return (z.zone == best->zone || z.zone == opposite(best->zone)) &&
             std::fabs(z.fit.calibration.scale_nm_inv_per_px /
                           best->fit.calibration.scale_nm_inv_per_px -
                       1) < same_scale;
    });
    if (same == result.zones.end()) {
      result.zones.push_back(std::move(*best));
    } else if (ranks_before(*best, *same)) {
      *same = std::move(*best);
    }
  }
  // Replacing an entry in place can upset the order, so sorting must come after the loop and
  // before the verdict, which reads the front.
  std::stable_sort(result.zones.begin(), result.zones.end(), ranks_before);
  result.verdict = verdict_of(result, query);
  result.accepted = result.verdict.empty();
  return result;
}

}  // namespace

Result<Auto_Index_Result> auto_index_spots(const Spot_Search& search, int width_px, int height_px,
                                           const Auto_Index_Query& query) {
  if (Status checked = check_query(query); !checked) {
    return failure(checked.error());
  }
  Frame frame;
  frame.width_px = width_px;
  frame.height_px = height_px;
  // Without a beam disc the radius is 0, and in_view then shuts out only the origin itself.
  frame.beam_radius_px = search.direct_beam ? search.direct_beam->radius_px : 0.0;
  frame.strong = query.options.net.strong_spots;
  if (query.distortion.none()) {
    return index_spots(search, frame, query);
  }
  // The middle is taken between the outermost pixel centres: 255.5 for a width of 512.
  frame.straightening = {query.distortion, {(width_px - 1) / 2.0, (height_px - 1) / 2.0}};
  Auto_Index_Query straight = query;
  // The spots handed on are already straight, so the copied query carries no distortion; the frame
  // keeps it for the test against the image's edge.
  straight.distortion = {};
  if (query.centre) {
    // A given centre is in recorded pixels and must move into the same frame as the spots.
    straight.centre = frame.straightening.undistorted(*query.centre);
  }
  Result<Auto_Index_Result> result =
      index_spots(undistorted_search(search, frame.straightening), frame, straight);
  if (result) {
    put_back(*result, frame.straightening);
    // index_spots stored the undistorted spots; the caller gets back those of the recording, which
    // agree with the positions put_back has restored.
    result->search = search;
  }
  return result;
}

Result<Auto_Index_Result> auto_index(const Pattern_Image& image, const Auto_Index_Query& query) {
  // Checked here as well as in auto_index_spots, so that a bad query is refused before the image
  // is searched.
  if (Status checked = check_query(query); !checked) {
    return failure(checked.error());
  }
  const Spot_Search search = find_spots(image, query.spot_finder);
  return auto_index_spots(search, image.width(), image.height(), query);
}

}  // namespace orlenta
