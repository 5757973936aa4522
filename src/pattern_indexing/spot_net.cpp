#include "pattern_indexing/spot_net.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/units.h"

namespace orlenta {

namespace {

// Two differences closer to one line than this do not span a net.
constexpr double min_spanning_deg = 15.0;
// A recurring difference occurs at least this often, and weighs at least this share of the
// heaviest one: the differences between a stray spot and the others are single or faint.
constexpr int min_support = 2;
constexpr double support_share = 0.15;
constexpr double two_pi = 2 * std::numbers::pi;

Pixel_Vector between(const Pixel_Point& from, const Pixel_Point& to) {
  return {to.x_px - from.x_px, to.y_px - from.y_px};
}

double dot(const Pixel_Vector& u, const Pixel_Vector& v) {
  return u.x_px * v.x_px + u.y_px * v.y_px;
}

double cross(const Pixel_Vector& u, const Pixel_Vector& v) {
  return u.x_px * v.y_px - u.y_px * v.x_px;
}

Pixel_Point at(const Found_Spot& s) {
  return {s.x_px, s.y_px};
}

// The basis with the shortest vectors that spans the same net (Lagrange's reduction).
std::pair<Pixel_Vector, Pixel_Vector> reduced(Pixel_Vector a, Pixel_Vector b) {
  for (int step = 0; step < 64; ++step) {
    if (b.length() < a.length()) {
      std::swap(a, b);
    }
    const double m = std::round(dot(a, b) / dot(a, a));
    if (m == 0) {
      break;
    }
    b = {b.x_px - m * a.x_px, b.y_px - m * a.y_px};
  }
  return {a, b};
}

// Solves s = p + i a + j b in the least-squares sense over spots with whole (i, j).
struct Net_Sample {
  double i;
  double j;
  Pixel_Point s;
};

std::optional<Spot_Net> least_squares_net(std::span<const Net_Sample> samples) {
  // Normal equations of [1 i j] (p, a, b) = s, the same for x and y.
  std::array<std::array<double, 3>, 3> n{};
  std::array<double, 3> rx{};
  std::array<double, 3> ry{};
  for (const Net_Sample& m : samples) {
    const std::array<double, 3> row{1.0, m.i, m.j};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        n[r][c] += row[r] * row[c];
      }
      rx[r] += row[r] * m.s.x_px;
      ry[r] += row[r] * m.s.y_px;
    }
  }
  const auto det3 = [](const std::array<std::array<double, 3>, 3>& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  const double d = det3(n);
  if (!(std::fabs(d) > 1e-9)) {
    return std::nullopt;
  }
  // Cramer's rule.
  const auto solve = [&](const std::array<double, 3>& rhs) {
    std::array<double, 3> out{};
    for (int c = 0; c < 3; ++c) {
      auto m = n;
      for (int r = 0; r < 3; ++r) {
        m[r][c] = rhs[r];
      }
      out[c] = det3(m) / d;
    }
    return out;
  };
  const std::array<double, 3> x = solve(rx);
  const std::array<double, 3> y = solve(ry);
  Spot_Net net;
  net.point = {x[0], y[0]};
  net.a = {x[1], y[1]};
  net.b = {x[2], y[2]};
  return net;
}

// The net of basis (a, b) through the strong spots: its point from the circular mean of the
// spots' fractional coordinates about `hint`, weighted by intensity (stray spots are faint),
// then again over the spots near the net, and refitted to the spots on it.
std::optional<Spot_Net> net_through(std::span<const Found_Spot> strong, const Pixel_Vector& a,
                                    const Pixel_Vector& b, const Pixel_Point& hint,
                                    double tolerance_px, double min_vector_px) {
  const double area = cross(a, b);
  const auto coordinates = [&](const Pixel_Point& origin, const Pixel_Point& p) {
    const Pixel_Vector d = between(origin, p);
    return std::array<double, 2>{cross(d, b) / area, cross(a, d) / area};
  };
  const auto off_net_px = [&](const Pixel_Point& origin, const Found_Spot& s) {
    const std::array<double, 2> f = coordinates(origin, at(s));
    const double i = std::round(f[0]);
    const double j = std::round(f[1]);
    return std::hypot(origin.x_px + i * a.x_px + j * b.x_px - s.x_px,
                      origin.y_px + i * a.y_px + j * b.y_px - s.y_px);
  };
  Pixel_Point point = hint;
  // The first pass takes every spot, the second those near the first net.
  for (const double near_px : {-1.0, 3 * tolerance_px}) {
    std::array<double, 2> sines{};
    std::array<double, 2> cosines{};
    for (const Found_Spot& s : strong) {
      if (near_px > 0 && off_net_px(point, s) > near_px) {
        continue;
      }
      const std::array<double, 2> f = coordinates(point, at(s));
      const double w = std::max(s.intensity, 0.0);
      for (int k = 0; k < 2; ++k) {
        sines[k] += w * std::sin(two_pi * f[k]);
        cosines[k] += w * std::cos(two_pi * f[k]);
      }
    }
    const double di = std::atan2(sines[0], cosines[0]) / two_pi;
    const double dj = std::atan2(sines[1], cosines[1]) / two_pi;
    point = {point.x_px + di * a.x_px + dj * b.x_px, point.y_px + di * a.y_px + dj * b.y_px};
  }
  std::vector<Net_Sample> on_net;
  for (const Found_Spot& s : strong) {
    if (off_net_px(point, s) <= tolerance_px) {
      const std::array<double, 2> f = coordinates(point, at(s));
      on_net.push_back({std::round(f[0]), std::round(f[1]), at(s)});
    }
  }
  if (on_net.size() < 3) {
    return std::nullopt;
  }
  std::optional<Spot_Net> net = least_squares_net(on_net);
  if (!net || !(std::fabs(cross(net->a, net->b)) > 0)) {
    Spot_Net plain;
    plain.a = a;
    plain.b = b;
    plain.point = point;
    net = plain;
  }
  const auto [ra, rb] = reduced(net->a, net->b);
  if (ra.length() < min_vector_px) {
    return std::nullopt;
  }
  net->a = ra;
  net->b = rb;
  net->strong = static_cast<int>(strong.size());
  for (const Found_Spot& s : strong) {
    const Pixel_Point p = nearest_net_point(*net, at(s));
    net->explained += std::hypot(p.x_px - s.x_px, p.y_px - s.y_px) <= tolerance_px ? 1 : 0;
  }
  return net;
}

struct Difference {
  Pixel_Vector d;
  double weight = 0.0;   // the fainter spot's intensity: differences of stray spots weigh little
  double support = 0.0;  // the weights of the differences that agree with it
};

// Differences between strong spots, one sign each, with how many others agree with them.
std::vector<Difference> recurring_differences(std::span<const Found_Spot> strong,
                                              const Net_Options& options) {
  std::vector<Difference> all;
  for (std::size_t i = 0; i < strong.size(); ++i) {
    for (std::size_t j = i + 1; j < strong.size(); ++j) {
      Pixel_Vector d = between(at(strong[i]), at(strong[j]));
      if (d.x_px < 0 || (d.x_px == 0 && d.y_px < 0)) {
        d = {-d.x_px, -d.y_px};
      }
      if (d.length() >= options.min_vector_px) {
        all.push_back({d, std::max(0.0, std::min(strong[i].intensity, strong[j].intensity)), 0.0});
      }
    }
  }
  std::sort(all.begin(), all.end(),
            [](const Difference& u, const Difference& v) { return u.d.length() < v.d.length(); });
  const double tolerance = 2 * options.tolerance_px;
  double most = 0;
  for (Difference& u : all) {
    int count = 0;
    for (const Difference& v : all) {
      const bool same = std::hypot(u.d.x_px - v.d.x_px, u.d.y_px - v.d.y_px) <= tolerance ||
                        std::hypot(u.d.x_px + v.d.x_px, u.d.y_px + v.d.y_px) <= tolerance;
      if (same) {
        ++count;
        u.support += v.weight;
      }
    }
    if (count < min_support) {
      u.support = 0;
    }
    most = std::max(most, u.support);
  }
  const double least = support_share * most;
  std::vector<Difference> chosen;
  for (const Difference& u : all) {
    if (chosen.size() >= options.basis_choices) {
      break;
    }
    const bool known = std::any_of(chosen.begin(), chosen.end(), [&](const Difference& c) {
      return std::hypot(u.d.x_px - c.d.x_px, u.d.y_px - c.d.y_px) <= tolerance ||
             std::hypot(u.d.x_px + c.d.x_px, u.d.y_px + c.d.y_px) <= tolerance;
    });
    if (u.support > 0 && u.support >= least && !known) {
      chosen.push_back(u);
    }
  }
  return chosen;
}

}  // namespace

double Pixel_Vector::length() const {
  return std::hypot(x_px, y_px);
}

std::array<double, 2> net_coordinates(const Spot_Net& net, const Pixel_Point& p) {
  const double area = cross(net.a, net.b);
  const Pixel_Vector d = between(net.point, p);
  return {cross(d, net.b) / area, cross(net.a, d) / area};
}

Pixel_Point nearest_net_point(const Spot_Net& net, const Pixel_Point& p) {
  const std::array<double, 2> f = net_coordinates(net, p);
  // The rounded coordinates and their neighbours: for a reduced basis the nearest point is
  // among them.
  Pixel_Point best = net.point;
  double closest = -1;
  for (int di = -1; di <= 1; ++di) {
    for (int dj = -1; dj <= 1; ++dj) {
      const double i = std::round(f[0]) + di;
      const double j = std::round(f[1]) + dj;
      const Pixel_Point q{net.point.x_px + i * net.a.x_px + j * net.b.x_px,
                          net.point.y_px + i * net.a.y_px + j * net.b.y_px};
      const double d = std::hypot(q.x_px - p.x_px, q.y_px - p.y_px);
      if (closest < 0 || d < closest) {
        closest = d;
        best = q;
      }
    }
  }
  return best;
}

std::optional<Spot_Net> find_spot_net(std::span<const Found_Spot> spots,
                                      const Net_Options& options) {
  const std::span<const Found_Spot> strong =
      spots.first(std::min(options.strong_spots, spots.size()));
  if (strong.size() < 3) {
    return std::nullopt;
  }
  Pixel_Point hint{};
  for (const Found_Spot& s : strong) {
    hint.x_px += s.x_px / static_cast<double>(strong.size());
    hint.y_px += s.y_px / static_cast<double>(strong.size());
  }
  const std::vector<Difference> choices = recurring_differences(strong, options);
  std::vector<Spot_Net> nets;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    for (std::size_t j = i + 1; j < choices.size(); ++j) {
      const Pixel_Vector& u = choices[i].d;
      const Pixel_Vector& v = choices[j].d;
      if (std::fabs(cross(u, v)) <= std::sin(radians(min_spanning_deg)) * u.length() * v.length()) {
        continue;
      }
      const auto [a, b] = reduced(u, v);
      if (std::optional<Spot_Net> net =
              net_through(strong, a, b, hint, options.tolerance_px, options.min_vector_px)) {
        nets.push_back(*net);
      }
    }
  }
  if (nets.empty()) {
    return std::nullopt;
  }
  double total = 0;
  for (const Found_Spot& s : strong) {
    total += std::max(s.intensity, 0.0);
  }
  // The share of the strong spots' intensity on the net, less the share a net of that cell
  // catches by chance: a small cell catches stray spots too.
  const auto score = [&](const Spot_Net& net) {
    double on = 0;
    for (const Found_Spot& s : strong) {
      const Pixel_Point p = nearest_net_point(net, at(s));
      if (std::hypot(p.x_px - s.x_px, p.y_px - s.y_px) <= options.tolerance_px) {
        on += std::max(s.intensity, 0.0);
      }
    }
    const double area = std::fabs(cross(net.a, net.b));
    const double chance =
        std::min(1.0, std::numbers::pi * options.tolerance_px * options.tolerance_px / area);
    return (total > 0 ? on / total : 0.0) - chance;
  };
  const Spot_Net* best = nullptr;
  double best_score = 0;
  for (const Spot_Net& net : nets) {
    const double s = score(net);
    if (!best || s > best_score) {
      best = &net;
      best_score = s;
    }
  }
  return *best;
}

}  // namespace orlenta
