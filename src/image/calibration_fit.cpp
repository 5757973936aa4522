/*
 * Finds the centre, rotation, scale and handedness that lay simulated spots onto the spots found
 * in a recording. fit_calibration solves this in closed form for known pairs. match_and_fit needs
 * only a rough start: it alternates between pairing the spots and refitting while the tolerance
 * tightens. search_calibration needs a centre and an approximate scale but no rotation: it scores
 * a grid of trials by the spots they hit and hands the best ones to match_and_fit. The elliptical
 * distortion is an input throughout, taken from the caller or the start and not fitted.
 */
#include "image/calibration_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/units.h"

namespace orlenta {

namespace {

// Below this length (nm^-1) a simulated spot is the undiffracted beam.
constexpr double origin_nm_inv = 1e-9;

double distance(const Pixel_Point& a, const Pixel_Point& b) {
  return std::hypot(a.x_px - b.x_px, a.y_px - b.y_px);
}

// The similarity transform of one handedness, in closed form: with the centred simulated
// coordinates (u, v) (u mirrored when flipped) and found ones (x, y), x = A u - B v and
// y = -B u - A v where A = cos(rotation) / scale and B = sin(rotation) / scale.
std::optional<Calibration_Fit> fit_one(std::span<const Spot_Pair> pairs, bool flip) {
  const double n = static_cast<double>(pairs.size());
  double mu = 0, mv = 0, mx = 0, my = 0;
  for (const Spot_Pair& p : pairs) {
    mu += flip ? -p.simulated.x_nm_inv : p.simulated.x_nm_inv;
    mv += p.simulated.y_nm_inv;
    mx += p.found.x_px;
    my += p.found.y_px;
  }
  mu /= n;
  mv /= n;
  mx /= n;
  my /= n;
  double spread = 0, along = 0, across = 0;
  for (const Spot_Pair& p : pairs) {
    const double du = (flip ? -p.simulated.x_nm_inv : p.simulated.x_nm_inv) - mu;
    const double dv = p.simulated.y_nm_inv - mv;
    const double dx = p.found.x_px - mx;
    const double dy = p.found.y_px - my;
    spread += du * du + dv * dv;
    along += du * dx - dv * dy;
    across += -(dv * dx + du * dy);
  }
  // Zero when all simulated points coincide, or when there are no pairs; the negated test also
  // catches NaN from bad coordinates.
  if (!(spread > 0)) {
    return std::nullopt;
  }
  const double a = along / spread;
  const double b = across / spread;
  // Both vanish when the found points coincide, for example, and the scale below would then be a
  // division by zero.
  if (!(std::hypot(a, b) > 0)) {
    return std::nullopt;
  }
  Calibration_Fit fit;
  // The centre is where the simulated origin lands: the mean found point less the transformed mean
  // simulated point.
  fit.calibration.centre_x_px = mx - a * mu + b * mv;
  fit.calibration.centre_y_px = my + b * mu + a * mv;
  fit.calibration.rotation_deg = degrees(std::atan2(b, a));
  fit.calibration.scale_nm_inv_per_px = 1.0 / std::hypot(a, b);
  fit.calibration.flip = flip;
  fit.matched = static_cast<int>(pairs.size());
  return fit;
}

// Needs at least one pair, since it divides by their number; fit_calibration has turned away fewer
// than two before calling it.
double rms_residual(std::span<const Spot_Pair> pairs, const Detector_Calibration& calibration) {
  double squares = 0;
  for (const Spot_Pair& p : pairs) {
    const double d = distance(p.found, to_pixels(calibration, p.simulated));
    squares += d * d;
  }
  return std::sqrt(squares / static_cast<double>(pairs.size()));
}

// The pairs with their found points undistorted about the image's origin: D^-1 p = D^-1 c + S g
// where p = c + D S g, so a similarity fitted to them has its centre at D^-1 c.
std::vector<Spot_Pair> undistorted(std::span<const Spot_Pair> pairs,
                                   const Elliptical_Distortion& distortion) {
  const Offset_Matrix inverse = undistortion_matrix(distortion);
  // Works on a copy: the caller still needs the recorded positions to measure the residual in real
  // pixels.
  std::vector<Spot_Pair> out(pairs.begin(), pairs.end());
  for (Spot_Pair& p : out) {
    const Pixel_Offset q = inverse({p.found.x_px, p.found.y_px});
    p.found = {q.dx_px, q.dy_px};
  }
  return out;
}

// The calibration of the recording from the one fitted to its undistorted points.
Detector_Calibration distorted(Detector_Calibration calibration,
                               const Elliptical_Distortion& distortion) {
  // Only the centre is mapped back through the distortion. Rotation, scale and flip describe S
  // itself and carry over unchanged.
  const Pixel_Offset c =
      distortion_matrix(distortion)({calibration.centre_x_px, calibration.centre_y_px});
  calibration.centre_x_px = c.dx_px;
  calibration.centre_y_px = c.dy_px;
  calibration.distortion = distortion;
  return calibration;
}

// The found spots in square cells of one tolerance, for nearest-neighbour look-ups.
class Spot_Grid {
 public:
  // Each cell holds a linked list of spot indices, threaded through two flat arrays. Spots 0, 1
  // and 2 in one cell give a head of 2, then next 1, 0 and -1. The grid keeps only a span, so the
  // spots must outlive it. It needs a positive cell size and at least one spot; both callers check
  // for two found spots before building it.
  Spot_Grid(std::span<const Found_Spot> spots, double cell) : spots_(spots), cell_(cell) {
    double x_max = 0;
    double y_max = 0;
    x0_ = y0_ = std::numeric_limits<double>::max();
    for (const Found_Spot& s : spots) {
      x0_ = std::min(x0_, s.x_px);
      y0_ = std::min(y0_, s.y_px);
      x_max = std::max(x_max, s.x_px);
      y_max = std::max(y_max, s.y_px);
    }
    columns_ = static_cast<int>((x_max - x0_) / cell_) + 1;
    rows_ = static_cast<int>((y_max - y0_) / cell_) + 1;
    head_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), -1);
    next_.assign(spots.size(), -1);
    for (std::size_t i = 0; i < spots.size(); ++i) {
      const std::size_t c = cell_of(spots[i].x_px, spots[i].y_px);
      next_[i] = head_[c];
      head_[c] = static_cast<int>(i);
    }
  }

  // The nearest spot within `tolerance` (at most the cell size) of p, or -1.
  int nearest(const Pixel_Point& p, double tolerance) const {
    // A simulated point may project left of or above every spot. Rounding down sends -0.5 to cell
    // -1, where a plain cast would give 0; the loops below clip the block to the grid.
    const int cx = static_cast<int>(std::floor((p.x_px - x0_) / cell_));
    const int cy = static_cast<int>(std::floor((p.y_px - y0_) / cell_));
    int best = -1;
    double best_distance = tolerance;
    for (int y = std::max(0, cy - 1); y <= std::min(rows_ - 1, cy + 1); ++y) {
      for (int x = std::max(0, cx - 1); x <= std::min(columns_ - 1, cx + 1); ++x) {
        for (int i = head_[static_cast<std::size_t>(y) * columns_ + x]; i >= 0;
             i = next_[static_cast<std::size_t>(i)]) {
          const Found_Spot& s = spots_[static_cast<std::size_t>(i)];
          const double d = std::hypot(s.x_px - p.x_px, s.y_px - p.y_px);
          // A spot exactly at the tolerance still counts, and of equally near spots the one
          // visited last is returned.
          if (d <= best_distance) {
            best_distance = d;
            best = i;
          }
        }
      }
    }
    return best;
  }

 private:
  std::size_t cell_of(double x, double y) const {
    // The clamp keeps a spot on the far edge inside the arrays should rounding carry it over.
    const int cx = std::clamp(static_cast<int>((x - x0_) / cell_), 0, columns_ - 1);
    const int cy = std::clamp(static_cast<int>((y - y0_) / cell_), 0, rows_ - 1);
    return static_cast<std::size_t>(cy) * columns_ + cx;
  }

  std::span<const Found_Spot> spots_;
  double cell_;
  double x0_ = 0;
  double y0_ = 0;
  int columns_ = 1;
  int rows_ = 1;
  // The spot last entered in each cell, row by row, or -1 for an empty cell.
  std::vector<int> head_;
  // For each spot, the next one in the same cell, or -1 at the end of the list.
  std::vector<int> next_;
};

// The undiffracted beam is left out because it lands on the centre whatever the rotation and
// scale, so it would count as a hit for trials that are wrong.
std::vector<Reciprocal_Point> diffracted(std::span<const Simulated_Spot> simulated) {
  std::vector<Reciprocal_Point> points;
  for (const Simulated_Spot& s : simulated) {
    if (std::hypot(s.g.x_nm_inv, s.g.y_nm_inv) > origin_nm_inv) {
      points.push_back(s.g);
    }
  }
  return points;
}

// Mutual nearest pairs within the tolerance.
std::vector<Spot_Pair> mutual_pairs(std::span<const Found_Spot> found, const Spot_Grid& grid,
                                    std::span<const Reciprocal_Point> simulated,
                                    const Detector_Calibration& calibration, double tolerance) {
  std::vector<int> nearest_found(simulated.size(), -1);
  std::vector<double> best_distance(found.size(), std::numeric_limits<double>::max());
  std::vector<int> best_simulated(found.size(), -1);
  std::vector<Pixel_Point> projected(simulated.size());
  for (std::size_t i = 0; i < simulated.size(); ++i) {
    projected[i] = to_pixels(calibration, simulated[i]);
    const int f = grid.nearest(projected[i], tolerance);
    nearest_found[i] = f;
    if (f >= 0) {
      const auto fi = static_cast<std::size_t>(f);
      const double d =
          std::hypot(found[fi].x_px - projected[i].x_px, found[fi].y_px - projected[i].y_px);
      // On equal distances the simulated spot that comes first keeps the found one.
      if (d < best_distance[fi]) {
        best_distance[fi] = d;
        best_simulated[fi] = static_cast<int>(i);
      }
    }
  }
  std::vector<Spot_Pair> pairs;
  for (std::size_t i = 0; i < simulated.size(); ++i) {
    const int f = nearest_found[i];
    if (f >= 0 && best_simulated[static_cast<std::size_t>(f)] == static_cast<int>(i)) {
      const Found_Spot& s = found[static_cast<std::size_t>(f)];
      pairs.push_back({{s.x_px, s.y_px}, simulated[i]});
    }
  }
  return pairs;
}

// More matched spots always win; the residual decides only between equal counts, as a fit to few
// spots easily has a small residual.
bool better(const Spot_Match& a, const Spot_Match& b) {
  if (a.fit.matched != b.fit.matched) {
    return a.fit.matched > b.fit.matched;
  }
  return a.fit.residual_px < b.fit.residual_px;
}

}  // namespace

Result<Calibration_Fit> fit_calibration(std::span<const Spot_Pair> pairs, Flip_Choice flip,
                                        const Elliptical_Distortion& distortion) {
  if (pairs.size() < 2) {
    return failure("a calibration fit needs at least two matched spots");
  }
  // Declared here and not inside the condition because the span below may point into it for the
  // rest of the function.
  const std::vector<Spot_Pair> straightened =
      distortion.none() ? std::vector<Spot_Pair>{} : undistorted(pairs, distortion);
  const std::span<const Spot_Pair> fitted = distortion.none() ? pairs : straightened;
  std::optional<Calibration_Fit> best;
  for (bool mirrored : {false, true}) {
    // A fixed choice skips the other handedness; any other choice tries both and keeps the one
    // with the smaller residual.
    if ((mirrored && flip == Flip_Choice::keep_unflipped) ||
        (!mirrored && flip == Flip_Choice::flipped)) {
      continue;
    }
    std::optional<Calibration_Fit> fit = fit_one(fitted, mirrored);
    if (fit && !distortion.none()) {
      fit->calibration = distorted(fit->calibration, distortion);
    }
    if (fit) {
      // Measured against the recorded pairs with the distortion restored, so residuals are
      // comparable with and without distortion.
      fit->residual_px = rms_residual(pairs, fit->calibration);
    }
    // The strict comparison keeps the unflipped fit on a tie, since it is tried first.
    if (fit && (!best || fit->residual_px < best->residual_px)) {
      best = fit;
    }
  }
  if (!best) {
    return failure("the matched simulated spots all lie at one point");
  }
  return *best;
}

Result<Spot_Match> match_and_fit(std::span<const Found_Spot> found,
                                 std::span<const Simulated_Spot> simulated,
                                 const Detector_Calibration& start, const Match_Options& options) {
  const std::vector<Reciprocal_Point> points = diffracted(simulated);
  if (found.size() < 2 || points.size() < 2) {
    return failure("matching needs at least two found and two simulated spots");
  }
  // The grid is built once for all rounds, so its cells must be as large as the widest tolerance
  // any round uses.
  const double widest = std::max(options.start_tolerance_px, options.final_tolerance_px);
  const Spot_Grid grid(found, widest);
  Spot_Match match;
  match.fit.calibration = start;
  // The handedness of the start is kept through all rounds; finding it is left to
  // search_calibration.
  const Flip_Choice keep = start.flip ? Flip_Choice::flipped : Flip_Choice::keep_unflipped;
  const int rounds = std::max(1, options.max_rounds);
  bool fitted = false;
  for (int round = 0; round < rounds; ++round) {
    // The tolerance shrinks geometrically from the start to the final value over half the
    // rounds, then stays.
    const double t = std::min(1.0, 2.0 * round / std::max(1, rounds - 1));
    const double tolerance = options.start_tolerance_px *
                             std::pow(options.final_tolerance_px / options.start_tolerance_px, t);
    std::vector<Spot_Pair> pairs =
        mutual_pairs(found, grid, points, match.fit.calibration, tolerance);
    Result<Calibration_Fit> fit = fit_calibration(pairs, keep, start.distortion);
    if (!fit) {
      // Too few pairs at a tighter tolerance end the loop but keep the last good fit; only a
      // failure in the first round makes the whole call fail.
      break;
    }
    // Compares with the pairs of the previous round, so it must stand before match.pairs is
    // replaced. Stopping also requires the final tolerance, as the count may pause while the
    // tolerance is still shrinking.
    const bool settled = t >= 1.0 && fitted && pairs.size() == match.pairs.size();
    match.fit = *fit;
    match.pairs = std::move(pairs);
    fitted = true;
    if (settled) {
      break;
    }
  }
  if (!fitted) {
    return failure("fewer than two simulated spots fall near found ones");
  }
  return match;
}

Result<Spot_Match> search_calibration(std::span<const Found_Spot> found,
                                      std::span<const Simulated_Spot> simulated,
                                      const Detector_Calibration& start,
                                      const Search_Options& options) {
  // Limits the search to spots near the centre, converted at the start scale. Further out, a small
  // error in rotation or scale moves a spot by more than the tolerance.
  const double radius_nm_inv = options.search_radius_px * start.scale_nm_inv_per_px;
  std::vector<Reciprocal_Point> points;
  for (const Reciprocal_Point& g : diffracted(simulated)) {
    if (std::hypot(g.x_nm_inv, g.y_nm_inv) <= radius_nm_inv) {
      points.push_back(g);
    }
  }
  if (found.size() < 2 || points.size() < 2) {
    return failure(
        "a search needs at least two found spots and two simulated ones near the centre");
  }
  const Spot_Grid grid(found, options.tolerance_px);
  // The angle in radians that moves a spot at the search radius by half the tolerance. A tolerance
  // of 4 at a radius of 400 gives 0.005, about 0.29 degrees or 1257 rotations; the same 0.005 as a
  // relative scale step also moves that spot by 2 pixels.
  const double half_step = 0.5 * options.tolerance_px / std::max(1.0, options.search_radius_px);
  const double rotation_step =
      options.rotation_step_deg > 0 ? options.rotation_step_deg : degrees(half_step);
  const double scale_step = options.scale_step > 0 ? options.scale_step : half_step;
  struct Candidate {
    int count;
    int rotation_step;
    Detector_Calibration calibration;
  };
  std::vector<Candidate> candidates;
  // Holds the number of the last trial that hit each found spot, so a spot counts once per trial
  // without clearing the array every time.
  std::vector<int> stamp(found.size(), -1);
  int stamp_id = 0;
  // Rounded to a whole number of steps, and the angles below are divided anew from it, so the last
  // step closes evenly onto the first.
  const int rotations = std::max(1, static_cast<int>(std::lround(360.0 / rotation_step)));
  // A spread of 0.052 with steps of 0.005 gives 10 steps each way, so 21 scales from 0.95 to 1.05
  // of the start.
  const int scale_steps = static_cast<int>(std::floor(options.scale_spread / scale_step));
  for (bool flip : {false, true}) {
    if ((flip && options.flip == Flip_Choice::keep_unflipped) ||
        (!flip && options.flip == Flip_Choice::flipped)) {
      continue;
    }
    for (int k = -scale_steps; k <= scale_steps; ++k) {
      for (int r = 0; r < rotations; ++r) {
        // The centre and distortion come from the start and are not searched; its rotation is
        // replaced.
        Detector_Calibration trial = start;
        trial.flip = flip;
        trial.rotation_deg = r * 360.0 / rotations;
        trial.scale_nm_inv_per_px = start.scale_nm_inv_per_px * (1.0 + k * scale_step);
        ++stamp_id;
        int count = 0;
        for (const Reciprocal_Point& g : points) {
          const int f = grid.nearest(to_pixels(trial, g), options.tolerance_px);
          if (f >= 0 && stamp[static_cast<std::size_t>(f)] != stamp_id) {
            stamp[static_cast<std::size_t>(f)] = stamp_id;
            ++count;
          }
        }
        candidates.push_back({count, r, trial});
      }
    }
  }
  // The list must not change after this, because the starts below are pointers into it. Trials
  // with equal counts keep the order in which they were made.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.count > b.count; });

  // The best few starts that are not neighbours of one already taken.
  std::vector<const Candidate*> starts;
  for (const Candidate& c : candidates) {
    if (static_cast<int>(starts.size()) >= std::max(1, options.candidates_refined)) {
      break;
    }
    const bool near_taken = std::any_of(starts.begin(), starts.end(), [&](const Candidate* s) {
      // Measured round the circle: of 1257 rotations, steps 1 and 1256 are 1255 apart one way and
      // 2 the other, so they are neighbours. Scale is not compared, so only the best-scoring scale
      // about one rotation is refined.
      const int apart = std::abs(s->rotation_step - c.rotation_step);
      return s->calibration.flip == c.calibration.flip && std::min(apart, rotations - apart) <= 2;
    });
    if (!near_taken) {
      starts.push_back(&c);
    }
  }
  std::optional<Spot_Match> best;
  for (const Candidate* s : starts) {
    Result<Spot_Match> match = match_and_fit(found, simulated, s->calibration, options.match);
    // A start whose refinement fails is passed over, so the search fails only when none succeeds.
    if (match && (!best || better(*match, *best))) {
      best = std::move(*match);
    }
  }
  if (!best) {
    return failure("no rotation lays two simulated spots onto found ones");
  }
  return std::move(*best);
}

}  // namespace orlenta
