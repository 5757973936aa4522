/*
 * Finds the centre and shape of a ring pattern by alternating between measuring rings and fitting
 * ellipses to them. search_centre supplies a circular start; each round then integrates the
 * profile along the current ellipse, places windows about its strongest peaks, locates those rings
 * sector by sector and solves for a new ellipse, which the next round starts from. A ring is known
 * by its index in the current window list, and that index also selects its radius among the
 * unknowns of the solver, so points and windows must be renumbered together. After the last round
 * the profile and peaks are taken once more along the final ellipse.
 */
#include "image/ring_fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace orlenta {
namespace {

// The centre search reads about this many pixels, on a regular grid.
constexpr double search_pixels = 250000.0;
// It halves its step down to this, px.
constexpr double finest_search_step_px = 0.25;
// Sector profiles have bins of this width, px.
constexpr double sector_bin_px = 0.5;
// A ring in one sector must stand this many times above the scatter of its window's edges.
constexpr double sector_significance = 4.0;
// The window about a ring reaches this many half widths either side, within these bounds (px).
constexpr double window_half_widths = 3.0;
constexpr double min_window_px = 3.0;
constexpr double max_window_px = 15.0;
// A ring needs this many sector positions to take part in the ellipse fit.
constexpr int min_points_per_ring = 6;
// An upper limit; solve_ellipse stops sooner once its steps become tiny.
constexpr int fit_iterations = 12;
// Positions farther from their fitted ellipse than this many robust sigmas (and than the floor,
// px) are dropped before the final fit.
constexpr double outlier_sigmas = 3.5;
constexpr double outlier_floor_px = 0.25;

// One located piece of a ring, in image pixels. `ring` is an index into the window list that goes
// with the points, and must be valid there.
struct Ring_Point {
  double x = 0.0;
  double y = 0.0;
  int ring = 0;
};

// For 2048 x 2048 pixels the ratio is 16.8 and its root 4.1, so the stride is 4 and 512 x 512
// pixels are read. Images below the target size get a stride of 1.
int grid_stride(const Pattern_Image& image) {
  const double pixels = static_cast<double>(image.width()) * image.height();
  return std::max(1, static_cast<int>(std::floor(std::sqrt(pixels / search_pixels))));
}

// The centre of mass of the counts above the median, on the search grid.
std::array<double, 2> centre_of_mass(const Pattern_Image& image, int stride) {
  std::vector<double> sample;
  for (int y = 0; y < image.height(); y += stride) {
    for (int x = 0; x < image.width(); x += stride) {
      sample.push_back(image.at(x, y));
    }
  }
  // Taking the median off keeps the even background, which covers the whole frame, from pulling
  // the result toward the middle of the image.
  const double floor_value = median_of(sample);
  double total = 0.0;
  double sx = 0.0;
  double sy = 0.0;
  for (int y = 0; y < image.height(); y += stride) {
    for (int x = 0; x < image.width(); x += stride) {
      const double w = std::max(0.0, image.at(x, y) - floor_value);
      total += w;
      sx += w * x;
      sy += w * y;
    }
  }
  // An image with nothing above its median, such as a constant one, has no centre of mass; the
  // middle of the frame stands in.
  if (total <= 0) {
    return {0.5 * (image.width() - 1), 0.5 * (image.height() - 1)};
  }
  return {sx / total, sy / total};
}

// How sharp the circular profile about (cx, cy) is: the sum over 1 px bins of
// (sum of the bin)^2 / (pixels in it), the part of the image's square sum that the profile
// explains. Largest when the rings fall each into as few bins as possible.
double sharpness(const Pattern_Image& image, int stride, double cx, double cy, double saturation,
                 std::vector<double>& sum, std::vector<double>& count) {
  // The buffers belong to search_centre, which reuses them for its many trial centres; they have
  // to be cleared on each call.
  std::fill(sum.begin(), sum.end(), 0.0);
  std::fill(count.begin(), count.end(), 0.0);
  for (int y = 0; y < image.height(); y += stride) {
    const double dy = y - cy;
    for (int x = 0; x < image.width(); x += stride) {
      const double value = image.at(x, y);
      // Written as a negation so that NaN pixels are skipped along with the saturated ones.
      if (!(value < saturation)) {
        continue;
      }
      const double dx = x - cx;
      const auto b = static_cast<std::size_t>(std::sqrt(dx * dx + dy * dy));
      // A trial centre outside the image can lie farther from a pixel than the image diagonal;
      // such pixels are left out.
      if (b < sum.size()) {
        sum[b] += value;
        count[b] += 1.0;
      }
    }
  }
  double explained = 0.0;
  for (std::size_t b = 0; b < sum.size(); ++b) {
    if (count[b] > 0) {
      // Two pixels of 10 and 0 add 100 / 2 = 50 when they share a bin, but 100 + 0 when they lie
      // in separate bins, so mixing bright and dark radii lowers the score.
      explained += sum[b] * sum[b] / count[b];
    }
  }
  return explained;
}

// Climbs the sharpness by trying the four neighbours at the current step, and halves the step when
// none of them improves. With a longer side of 2048 px the steps run from 64 px down to 0.25 px.
// The climb ends at a local maximum, so the starting point matters.
std::array<double, 2> search_centre(const Pattern_Image& image, const Ring_Fit_Options& options) {
  const int stride = grid_stride(image);
  std::array<double, 2> centre = centre_of_mass(image, stride);
  // Both coordinates are needed; one given alone is ignored.
  if (options.centre_x_px && options.centre_y_px) {
    centre = {*options.centre_x_px, *options.centre_y_px};
  }
  // The diagonal plus one bin takes in each pixel as seen from a centre within the image.
  const auto bins = static_cast<std::size_t>(std::hypot(image.width(), image.height())) + 1;
  std::vector<double> sum(bins);
  std::vector<double> count(bins);
  const double saturation = options.profile.saturation;
  double best = sharpness(image, stride, centre[0], centre[1], saturation, sum, count);
  for (double step = std::max(image.width(), image.height()) / 32.0; step >= finest_search_step_px;
       step *= 0.5) {
    bool moved = true;
    while (moved) {
      moved = false;
      for (const auto& [ox, oy] : {std::pair{step, 0.0}, {-step, 0.0}, {0.0, step}, {0.0, -step}}) {
        const double score =
            sharpness(image, stride, centre[0] + ox, centre[1] + oy, saturation, sum, count);
        // A strict comparison: accepting equal scores could send the centre back and forth without
        // end. After a move the remaining directions are tried from the new centre.
        if (score > best) {
          best = score;
          centre = {centre[0] + ox, centre[1] + oy};
          moved = true;
        }
      }
    }
  }
  return centre;
}

// A range of true radii, radius - half_width to radius + half_width, in pixels.
struct Fit_Window {
  double radius = 0.0;
  double half_width = 0.0;
};

// The windows about the strongest peaks, none overlapping another, by increasing radius.
std::vector<Fit_Window> fit_windows(std::vector<Ring_Peak> peaks, int count) {
  // The strongest peaks choose first, so where two windows would overlap the weaker ring gives
  // way. Peaks of width 2 px get half widths of 6 px; at radii 50 and 60 they are 10 px apart,
  // less than the 12 px needed, and only the higher one stays.
  std::sort(peaks.begin(), peaks.end(),
            [](const Ring_Peak& a, const Ring_Peak& b) { return a.height > b.height; });
  std::vector<Fit_Window> windows;
  for (const Ring_Peak& peak : peaks) {
    if (static_cast<int>(windows.size()) >= count) {
      break;
    }
    Fit_Window window{peak.radius_px,
                      std::clamp(window_half_widths * peak.width_px, min_window_px, max_window_px)};
    bool clear = true;
    for (const Fit_Window& other : windows) {
      clear =
          clear && std::abs(other.radius - window.radius) > other.half_width + window.half_width;
    }
    if (clear) {
      windows.push_back(window);
    }
  }
  // sector_points relies on this order: it reads the innermost and outermost limits from the first
  // and last window.
  std::sort(windows.begin(), windows.end(),
            [](const Fit_Window& a, const Fit_Window& b) { return a.radius < b.radius; });
  return windows;
}

// The position of each window's ring in each sector where it stands out.
std::vector<Ring_Point> sector_points(const Pattern_Image& image, const Ring_Ellipse& ellipse,
                                      const std::vector<Fit_Window>& windows,
                                      const Ring_Fit_Options& options) {
  // Collects mean counts by sector and radius in one pass over the image, then looks for a peak in
  // each sector and window. Radii are true radii of the given ellipse, so a ring that fits it well
  // lies at the same place in all sectors, and a shift between sectors shows what the next fit has
  // to correct. `windows` must not be empty, since its first and last entries are read.
  const auto sectors = static_cast<std::size_t>(options.sectors);
  // Running totals of the bin counts: window w owns the bins from offset[w] up to offset[w + 1] in
  // each sector's row. A half width of 6 px gives 24 bins.
  std::vector<std::size_t> offset(windows.size() + 1, 0);
  for (std::size_t w = 0; w < windows.size(); ++w) {
    offset[w + 1] =
        offset[w] + static_cast<std::size_t>(std::ceil(2 * windows[w].half_width / sector_bin_px));
  }
  const std::size_t row = offset.back();
  std::vector<double> sum(sectors * row, 0.0);
  std::vector<double> count(sectors * row, 0.0);
  const double outer = windows.back().radius + windows.back().half_width;
  const double inner = windows.front().radius - windows.front().half_width;
  const double sectors_per_radian = static_cast<double>(sectors) / (2 * std::numbers::pi);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const double r = ellipse.radius_px(x, y);
      // Skips pixels outside all windows before the costlier angle is computed.
      if (r < inner || r >= outer) {
        continue;
      }
      const double value = image.at(x, y);
      if (!(value < options.profile.saturation)) {
        continue;
      }
      for (std::size_t w = 0; w < windows.size(); ++w) {
        const double from = windows[w].radius - windows[w].half_width;
        const auto bins = offset[w + 1] - offset[w];
        const double t = (r - from) / sector_bin_px;
        if (t < 0 || t >= static_cast<double>(bins)) {
          continue;
        }
        const double angle =
            std::atan2(y - ellipse.centre_y_px, x - ellipse.centre_x_px) + std::numbers::pi;
        // The shifted angle runs from 0 to 2 pi with both ends possible; the upper end would give
        // an index one past the last sector, so it is put into the last one.
        const auto s = std::min(sectors - 1, static_cast<std::size_t>(angle * sectors_per_radian));
        const std::size_t at = s * row + offset[w] + static_cast<std::size_t>(t);
        sum[at] += value;
        count[at] += 1.0;
        break;
      }
    }
  }
  std::vector<Ring_Point> points;
  for (std::size_t s = 0; s < sectors; ++s) {
    const double angle = (static_cast<double>(s) + 0.5) / sectors_per_radian - std::numbers::pi;
    const double ux = std::cos(angle);
    const double uy = std::sin(angle);
    // The true radius gained per pixel of distance in this direction. With m_xx = 1.21 it is 1.1
    // along x, so a ring of true radius 110 is met 100 px from the centre.
    const double along =
        std::sqrt(ellipse.m_xx * ux * ux + 2 * ellipse.m_xy * ux * uy + ellipse.m_yy * uy * uy);
    for (std::size_t w = 0; w < windows.size(); ++w) {
      const std::size_t bins = offset[w + 1] - offset[w];
      std::vector<double> mean(bins, 0.0);
      bool filled = true;
      for (std::size_t b = 0; b < bins; ++b) {
        const std::size_t at = s * row + offset[w] + b;
        // A single empty bin, at the image border or in a saturated area, rules out this window in
        // this sector; its mean of 0 would otherwise pass for a dip.
        filled = filled && count[at] > 0;
        mean[b] = count[at] > 0 ? sum[at] / count[at] : 0.0;
      }
      // A window of 24 bins has edges of 4 bins each, which leaves 16 for the ring. The check
      // below asks for a middle at least as wide as one edge.
      const std::size_t edge = std::max<std::size_t>(2, bins / 6);
      if (!filled || bins < 3 * edge) {
        continue;
      }
      // A straight background through the means of the two edges.
      double left = 0.0;
      double right = 0.0;
      for (std::size_t b = 0; b < edge; ++b) {
        left += mean[b] / static_cast<double>(edge);
        right += mean[bins - 1 - b] / static_cast<double>(edge);
      }
      // Each edge mean belongs to the middle of its edge: with 24 bins and edges of 4 these are
      // positions 1.5 and 21.5, and the line is drawn through them.
      const double left_at = 0.5 * static_cast<double>(edge - 1);
      const double right_at = static_cast<double>(bins - 1) - left_at;
      double scatter = 0.0;
      std::vector<double> net(bins, 0.0);
      for (std::size_t b = 0; b < bins; ++b) {
        const double line =
            left + (right - left) * (static_cast<double>(b) - left_at) / (right_at - left_at);
        net[b] = mean[b] - line;
        if (b < edge || b >= bins - edge) {
          scatter += net[b] * net[b];
        }
      }
      scatter = std::sqrt(scatter / static_cast<double>(2 * edge - 1));
      // The search leaves out both edges, so the top has neighbours on either side, as the
      // refinement in peak_position needs.
      const auto top =
          static_cast<std::size_t>(std::max_element(net.begin() + static_cast<std::ptrdiff_t>(edge),
                                                    net.end() - static_cast<std::ptrdiff_t>(edge)) -
                                   net.begin());
      if (!(net[top] > sector_significance * scatter) || net[top] <= 0) {
        continue;
      }
      // Bin b covers b to b + 1 bin widths, hence the half bin. In a window that starts at 44 px,
      // position 11.5 gives 44 + 12 * 0.5 = 50 px.
      const double radius = windows[w].radius - windows[w].half_width +
                            (peak_position(net, top) + 0.5) * sector_bin_px;
      const double distance = radius / along;
      points.push_back({ellipse.centre_x_px + distance * ux, ellipse.centre_y_px + distance * uy,
                        static_cast<int>(w)});
    }
  }
  return points;
}

// The residuals are in pixels of true radius and in the order of the points passed in; the outlier
// test pairs them by index.
struct Ellipse_Solution {
  Ring_Ellipse ellipse;
  std::vector<double> residuals;
};

// Gauss-Newton on sqrt(d^T M d) - rho_ring, M = [[1 + a, b], [b, 1 - a]], over the centre, a,
// b and each ring's rho; M is scaled to determinant 1 at the end.
Ellipse_Solution solve_ellipse(const std::vector<Ring_Point>& points, int rings,
                               const Ring_Ellipse& start, const std::vector<Fit_Window>& windows) {
  const int unknowns = 4 + rings;
  Eigen::VectorXd p(unknowns);
  const double trace = 0.5 * (start.m_xx + start.m_yy);
  p[0] = start.centre_x_px;
  p[1] = start.centre_y_px;
  // M and the radii could be scaled together without changing the ellipses. Holding half the trace
  // at 1 removes that freedom, so the start matrix is divided by its own half trace.
  p[2] = 0.5 * (start.m_xx - start.m_yy) / trace;
  p[3] = start.m_xy / trace;
  for (int r = 0; r < rings; ++r) {
    p[4 + r] = windows[static_cast<std::size_t>(r)].radius * std::sqrt(trace);
  }
  const auto n = static_cast<Eigen::Index>(points.size());
  Eigen::MatrixXd jacobian(n, unknowns);
  Eigen::VectorXd residual(n);
  for (int iteration = 0; iteration < fit_iterations; ++iteration) {
    // Each row fills the four shared columns and that of its own ring; the columns of the other
    // rings have to be zero, and Eigen does not clear a new matrix.
    jacobian.setZero();
    for (Eigen::Index i = 0; i < n; ++i) {
      const Ring_Point& point = points[static_cast<std::size_t>(i)];
      const double dx = point.x - p[0];
      const double dy = point.y - p[1];
      const double mdx = (1 + p[2]) * dx + p[3] * dy;
      const double mdy = p[3] * dx + (1 - p[2]) * dy;
      // The floor keeps the divisions below defined for a point at the centre, or for a trial
      // shape under which the form is not positive.
      const double s = std::sqrt(std::max(1e-12, dx * mdx + dy * mdy));
      residual[i] = s - p[4 + point.ring];
      // Derivatives of s = sqrt(d^T M d): moving the centre changes d by the opposite amount,
      // which gives the minus signs, and a enters as a (dx^2 - dy^2) under the root, which gives
      // the factor 0.5.
      jacobian(i, 0) = -mdx / s;
      jacobian(i, 1) = -mdy / s;
      jacobian(i, 2) = 0.5 * (dx * dx - dy * dy) / s;
      jacobian(i, 3) = dx * dy / s;
      jacobian(i, 4 + point.ring) = -1.0;
    }
    // Solves the normal equations for the step. If the result is not finite, the values of the
    // previous iteration are kept.
    const Eigen::VectorXd step =
        (jacobian.transpose() * jacobian).ldlt().solve(-jacobian.transpose() * residual);
    if (!step.allFinite()) {
      break;
    }
    p += step;
    // Convergence is judged by the centre (px) and by the shape terms a and b; the radii are not
    // tested.
    if (step.head<2>().norm() < 1e-6 && step.segment<2>(2).norm() < 1e-10) {
      break;
    }
  }
  Ellipse_Solution solution;
  // For a = 0.1, b = 0 the determinant is 0.99 and the factor about 1.005, giving diagonal terms
  // near 1.1055 and 0.9045 whose product is 1. Radii go as the root of M, so they are scaled by
  // the root of that factor.
  const double det = std::max(1e-12, 1 - p[2] * p[2] - p[3] * p[3]);
  const double norm = 1.0 / std::sqrt(det);
  solution.ellipse = {p[0], p[1], (1 + p[2]) * norm, p[3] * norm, (1 - p[2]) * norm};
  const double rho_scale = std::sqrt(norm);
  for (const Ring_Point& point : points) {
    solution.residuals.push_back(solution.ellipse.radius_px(point.x, point.y) -
                                 p[4 + point.ring] * rho_scale);
  }
  return solution;
}

}  // namespace

// Runs a fixed number of rounds without a convergence test, and fails as soon as one round finds
// no peaks or too few points. The first round works on circles, since a default Ring_Ellipse has M
// equal to the identity.
Result<Ring_Fit> fit_ring_pattern(const Pattern_Image& image, const Ring_Fit_Options& options) {
  if (options.sectors < 8 || options.fitted_rings < 1 || options.rounds < 1) {
    return failure("the ring fit needs at least 8 sectors, one ring and one round");
  }
  const std::array<double, 2> centre = search_centre(image, options);
  Ring_Fit fit;
  fit.ellipse.centre_x_px = centre[0];
  fit.ellipse.centre_y_px = centre[1];
  for (int round = 0; round < options.rounds; ++round) {
    const Radial_Profile profile = integrate_rings(image, fit.ellipse, options.profile);
    const std::vector<Ring_Peak> peaks = find_ring_peaks(profile, options.peaks);
    // Must come before the windows are built: an empty list would leave sector_points without a
    // first and last window.
    if (peaks.empty()) {
      return failure("no rings stand out of the image's azimuthal profile");
    }
    const std::vector<Fit_Window> all_windows = fit_windows(peaks, options.fitted_rings);
    std::vector<Ring_Point> points = sector_points(image, fit.ellipse, all_windows, options);
    // Rings seen in too few sectors do not take part; the rest are renumbered.
    std::vector<int> per_ring(all_windows.size(), 0);
    for (const Ring_Point& point : points) {
      ++per_ring[static_cast<std::size_t>(point.ring)];
    }
    // Point counts of 20, 3 and 15 give the new numbers 0, -1 and 1. A ring kept without points
    // would add an unknown that no equation determines.
    std::vector<int> renumbered(all_windows.size(), -1);
    std::vector<Fit_Window> windows;
    for (std::size_t w = 0; w < all_windows.size(); ++w) {
      if (per_ring[w] >= min_points_per_ring) {
        renumbered[w] = static_cast<int>(windows.size());
        windows.push_back(all_windows[w]);
      }
    }
    // The points of dropped rings go first, because their new number of -1 must not reach the
    // solver as an index.
    std::erase_if(points, [&](const Ring_Point& point) {
      return renumbered[static_cast<std::size_t>(point.ring)] < 0;
    });
    for (Ring_Point& point : points) {
      point.ring = renumbered[static_cast<std::size_t>(point.ring)];
    }
    if (static_cast<int>(points.size()) < options.min_ring_points) {
      return failure("the rings are located in too few places to fit their centre and shape (" +
                     std::to_string(points.size()) + " of " +
                     std::to_string(options.min_ring_points) + " needed)");
    }
    const auto rings = static_cast<int>(windows.size());
    Ellipse_Solution solution = solve_ellipse(points, rings, fit.ellipse, windows);
    std::vector<double> spread;
    for (double r : solution.residuals) {
      spread.push_back(std::abs(r));
    }
    // The median of the absolute residuals barely reacts to a few bad points, unlike a root mean
    // square. The floor decides when the robust sigma is below 0.25 / 3.5, about 0.07 px, so that
    // a very good fit does not discard sound points.
    const double limit =
        std::max(outlier_floor_px, outlier_sigmas * median_of(spread) / mad_per_sigma);
    std::vector<Ring_Point> kept;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (std::abs(solution.residuals[i]) <= limit) {
        kept.push_back(points[i]);
      }
    }
    // If dropping outliers would leave too few points, the first solution stands with all its
    // points. Both solutions start from the ellipse of the previous round.
    if (static_cast<int>(kept.size()) >= options.min_ring_points) {
      solution = solve_ellipse(kept, rings, fit.ellipse, windows);
      // Keeps the points matched to the solution, so that points_used counts those behind the
      // final residuals.
      points = std::move(kept);
    }
    fit.ellipse = solution.ellipse;
    fit.points_used = static_cast<int>(points.size());
    double squares = 0.0;
    for (double r : solution.residuals) {
      squares += r * r;
    }
    fit.residual_px = std::sqrt(squares / static_cast<double>(solution.residuals.size()));
  }
  // The profile used within the last round followed the ellipse before its fit; this one follows
  // the ellipse that is returned.
  fit.profile = integrate_rings(image, fit.ellipse, options.profile);
  fit.peaks = find_ring_peaks(fit.profile, options.peaks);
  if (fit.peaks.empty()) {
    return failure("no rings stand out of the image's azimuthal profile");
  }
  return fit;
}

}  // namespace orlenta
