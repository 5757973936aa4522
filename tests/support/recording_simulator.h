// Spot patterns recorded as a microscope's camera records them, from a cell and a zone.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "cartesian_cell.h"
#include "image/pattern_image.h"

// Spot patterns recorded the way a microscope's camera records them, drawn from a cell and a
// zone computed here: Gaussian spots weighted by a structure factor, a direct beam with a
// Lorentzian halo, a diffuse background, Poisson noise, the camera's offset and read noise, a
// beam stop, clipping, and 1k to 4k sides. Shared by the image and indexing tests; free of
// GoogleTest.
namespace orlenta::test {

struct Sim_Atom {
  Vector fractional;
  double weight = 1.0;  // a scattering factor, constant over g
};

// A crystal as the simulator draws it: cell lengths in nm, angles in degrees, and the atoms of
// one cell, whose structure factor gives the extinctions.
struct Sim_Crystal {
  std::string name;
  double a = 0, b = 0, c = 0, alpha = 90, beta = 90, gamma = 90;
  std::vector<Sim_Atom> atoms;
};

inline Sim_Crystal silicon() {
  Sim_Crystal x{"Si", 0.5431, 0.5431, 0.5431, 90, 90, 90, {}};
  for (const Vector& f :
       {Vector{0, 0, 0}, Vector{0, .5, .5}, Vector{.5, 0, .5}, Vector{.5, .5, 0}}) {
    x.atoms.push_back({f, 14});
    x.atoms.push_back({{f[0] + .25, f[1] + .25, f[2] + .25}, 14});
  }
  return x;
}

inline Sim_Crystal aluminium() {
  return {"Al",   0.4050,
          0.4050, 0.4050,
          90,     90,
          90,     {{{0, 0, 0}, 13}, {{0, .5, .5}, 13}, {{.5, 0, .5}, 13}, {{.5, .5, 0}, 13}}};
}

// Hexagonal close packed magnesium: 00l with l odd is absent.
inline Sim_Crystal magnesium() {
  return {"Mg", 0.3209, 0.3209, 0.5211,
          90,   90,     120,    {{{1.0 / 3, 2.0 / 3, 0.25}, 12}, {{2.0 / 3, 1.0 / 3, 0.75}, 12}}};
}

// Rutile, TiO2 (tetragonal, P4_2/mnm, x(O) = 0.305).
inline Sim_Crystal rutile() {
  constexpr double u = 0.305;
  return {"TiO2",
          0.4594,
          0.4594,
          0.2959,
          90,
          90,
          90,
          {{{0, 0, 0}, 22},
           {{.5, .5, .5}, 22},
           {{u, u, 0}, 8},
           {{1 - u, 1 - u, 0}, 8},
           {{.5 + u, .5 - u, .5}, 8},
           {{.5 - u, .5 + u, .5}, 8}}};
}

// One reflection of the zone: its index, its g on the screen's axes (x right, y up, nm^-1,
// before the recording's rotation) and its relative intensity.
struct Sim_Reflection {
  std::array<int, 3> hkl;
  double gx = 0, gy = 0;
  double intensity = 0;
};

// The zero-order reflections of zone [u v w] out to `g_max`, with |F|^2 fading as a Gaussian
// of |g| (width `fade_nm_inv`) and a factor of each reflection drawn from `seed` that g and
// -g share, as excitation errors of a slightly bent foil give them.
inline std::vector<Sim_Reflection> zone_reflections(const Sim_Crystal& x, std::array<int, 3> uvw,
                                                    double g_max, double fade_nm_inv,
                                                    std::uint32_t seed) {
  const Cartesian_Cell cell(Unit_Cell{x.a, x.b, x.c, x.alpha, x.beta, x.gamma});
  Vector axis = cell.t(Zone_Axis{uvw[0], uvw[1], uvw[2]});
  const double axis_length = norm(axis);
  for (double& e : axis) {
    e /= axis_length;
  }
  const Vector helper = std::fabs(axis[0]) < 0.9 ? Vector{1, 0, 0} : Vector{0, 1, 0};
  Vector e1 = cross_product(helper, axis);
  const double e1_length = norm(e1);
  for (double& e : e1) {
    e /= e1_length;
  }
  const Vector e2 = cross_product(axis, e1);
  std::vector<Sim_Reflection> out;
  constexpr int reach = 24;
  for (int h = -reach; h <= reach; ++h) {
    for (int k = -reach; k <= reach; ++k) {
      for (int m = -reach; m <= reach; ++m) {
        if ((h == 0 && k == 0 && m == 0) || h * uvw[0] + k * uvw[1] + m * uvw[2] != 0) {
          continue;
        }
        const Vector g = cell.g(Miller_Index{h, k, m});
        const double length = norm(g);
        if (length > g_max) {
          continue;
        }
        std::complex<double> f{};
        for (const Sim_Atom& atom : x.atoms) {
          const double phase =
              2 * std::numbers::pi *
              (h * atom.fractional[0] + k * atom.fractional[1] + m * atom.fractional[2]);
          f += atom.weight * std::complex<double>(std::cos(phase), std::sin(phase));
        }
        const double f2 = std::norm(f);
        if (f2 < 1e-6) {
          continue;
        }
        // The same factor for g and -g: drawn from the index with its sign made canonical.
        const int sign = (h > 0 || (h == 0 && (k > 0 || (k == 0 && m > 0)))) ? 1 : -1;
        std::mt19937 draw(seed ^ static_cast<std::uint32_t>((sign * h + 64) * 16411 +
                                                            (sign * k + 64) * 131 + sign * m + 64));
        const double excitation = std::uniform_real_distribution<double>(0.5, 1.0)(draw);
        const double fade = std::exp(-(length * length) / (fade_nm_inv * fade_nm_inv));
        out.push_back({{h, k, m}, dot_product(g, e1), dot_product(g, e2), f2 * fade * excitation});
      }
    }
  }
  double strongest = 0;
  for (const Sim_Reflection& r : out) {
    strongest = std::max(strongest, r.intensity);
  }
  for (Sim_Reflection& r : out) {
    r.intensity /= strongest;
  }
  return out;
}

// The shortest |g| of a list of reflections.
inline double shortest_g(const std::vector<Sim_Reflection>& reflections) {
  double shortest = INFINITY;
  for (const Sim_Reflection& r : reflections) {
    shortest = std::min(shortest, std::hypot(r.gx, r.gy));
  }
  return shortest;
}

enum class Sim_Variant { plain, beam_stop, saturated };

// How one recording is made. Lengths in pixels are given for a 1k side and grow with it.
struct Sim_Setup {
  int side_px = 1024;
  Sim_Variant variant = Sim_Variant::plain;
  std::uint32_t seed = 1;
  double spot_sigma_px = 1.3;  // at 1k
  double strongest_spot_counts = 8000;
  double beam_peak_counts = 32000;
  double beam_sigma_px = 3.0;   // at 1k
  double halo_counts = 2500;    // Lorentzian tail of the direct beam
  double halo_width_px = 18;    // at 1k
  double diffuse_counts = 120;  // broad amorphous background, plus a gentle gradient
  double offset_counts = 200;   // the camera's pedestal
  double read_noise_counts = 3;
  double max_centre_offset_px = 30;    // at 1k
  double spots_per_half_side = 7;      // about as many shortest g fit between centre and edge
  double saturation_fraction = 0.125;  // of the beam's peak, for the saturated variant
  // The projector lenses' distortion about the true centre: stretched by sqrt(1 + e) along the
  // major axis (from +x toward +y, down) and shrunk by as much across it.
  double ellipticity = 0.0;
  double major_axis_deg = 0.0;
};

struct Sim_Spot {
  double x_px = 0, y_px = 0;
  double peak = 0;  // counts above the background, before clipping
  std::array<int, 3> hkl;
  bool in_view = false;    // wholly inside the image and off the beam's core
  bool hidden = false;     // under the beam stop
  bool saturated = false;  // clipped
};

struct Sim_Recording {
  Pattern_Image image;
  double centre_x_px = 0, centre_y_px = 0;
  double scale_nm_inv_per_px = 0;  // true
  double rotation_deg = 0;         // counterclockwise on the screen
  double spot_sigma_px = 0;
  std::vector<Sim_Spot> spots;  // every reflection drawn, in view or near it
};

inline Sim_Recording simulate_recording(const Sim_Crystal& crystal, std::array<int, 3> uvw,
                                        const Sim_Setup& setup) {
  std::mt19937 random(setup.seed);
  std::uniform_real_distribution<double> unit(0, 1);
  const double size = setup.side_px / 1024.0;
  const int n = setup.side_px;
  Sim_Recording rec;
  rec.spot_sigma_px = setup.spot_sigma_px * size;
  const double offset = setup.max_centre_offset_px * size;
  rec.centre_x_px = n / 2.0 + offset * (2 * unit(random) - 1);
  rec.centre_y_px = n / 2.0 + offset * (2 * unit(random) - 1);
  rec.rotation_deg = 360 * unit(random);
  const std::vector<Sim_Reflection> probe = zone_reflections(crystal, uvw, 30, 1e9, setup.seed);
  const double g_short = shortest_g(probe);
  rec.scale_nm_inv_per_px =
      g_short * setup.spots_per_half_side / (n / 2.0) * (0.85 + 0.3 * unit(random));
  const double g_max = rec.scale_nm_inv_per_px * n * 0.75;
  const std::vector<Sim_Reflection> reflections =
      zone_reflections(crystal, uvw, g_max, 0.6 * g_max, setup.seed);

  const double turn = rec.rotation_deg * std::numbers::pi / 180;
  const double beam_sigma = setup.beam_sigma_px * size;
  const double halo_width = setup.halo_width_px * size;
  // The beam stop: a rod from a random edge point over the beam, ending past it.
  const double rod_angle = 2 * std::numbers::pi * unit(random);
  const double rod_half_width = 3.5 * beam_sigma;
  const double rod_end = 3 * beam_sigma;
  const auto under_rod = [&](double x, double y) {
    if (setup.variant != Sim_Variant::beam_stop) {
      return false;
    }
    const double dx = x - rec.centre_x_px;
    const double dy = y - rec.centre_y_px;
    const double along = dx * std::cos(rod_angle) + dy * std::sin(rod_angle);
    const double across = -dx * std::sin(rod_angle) + dy * std::cos(rod_angle);
    return along > -rod_end && std::fabs(across) < rod_half_width;
  };

  // The beam, its halo and the diffuse background; the broad Gaussian is separable.
  std::vector<double> counts(static_cast<std::size_t>(n) * n);
  const double gradient = setup.diffuse_counts * 0.3 / n;
  std::vector<double> broad_x(static_cast<std::size_t>(n));
  std::vector<double> broad_y(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    broad_x[static_cast<std::size_t>(i)] =
        std::exp(-std::pow(i - rec.centre_x_px, 2) / (2.0 * n * n / 9));
    broad_y[static_cast<std::size_t>(i)] =
        std::exp(-std::pow(i - rec.centre_y_px, 2) / (2.0 * n * n / 9));
  }
  const double beam_reach = 7 * beam_sigma;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const double dx = x - rec.centre_x_px;
      const double dy = y - rec.centre_y_px;
      const double r2 = dx * dx + dy * dy;
      const double beam =
          r2 < beam_reach * beam_reach
              ? setup.beam_peak_counts * std::exp(-r2 / (2 * beam_sigma * beam_sigma))
              : 0.0;
      const double halo = setup.halo_counts / (1 + r2 / (halo_width * halo_width));
      const double diffuse = setup.diffuse_counts * broad_x[static_cast<std::size_t>(x)] *
                                 broad_y[static_cast<std::size_t>(y)] +
                             setup.diffuse_counts * 0.4 + gradient * (x + 0.5 * y);
      counts[static_cast<std::size_t>(y) * n + x] = beam + halo + diffuse;
    }
  }
  const double sigma = rec.spot_sigma_px;
  const int reach = static_cast<int>(std::ceil(5 * sigma));
  const double axis = setup.major_axis_deg * std::numbers::pi / 180;
  const double stretch = std::sqrt(1 + setup.ellipticity);
  for (const Sim_Reflection& r : reflections) {
    double x =
        rec.centre_x_px + (std::cos(turn) * r.gx - std::sin(turn) * r.gy) / rec.scale_nm_inv_per_px;
    double y =
        rec.centre_y_px - (std::sin(turn) * r.gx + std::cos(turn) * r.gy) / rec.scale_nm_inv_per_px;
    if (setup.ellipticity != 0) {
      const double dx = x - rec.centre_x_px;
      const double dy = y - rec.centre_y_px;
      const double along = (dx * std::cos(axis) + dy * std::sin(axis)) * stretch;
      const double across = (-dx * std::sin(axis) + dy * std::cos(axis)) / stretch;
      x = rec.centre_x_px + along * std::cos(axis) - across * std::sin(axis);
      y = rec.centre_y_px + along * std::sin(axis) + across * std::cos(axis);
    }
    if (x < -reach || y < -reach || x > n + reach || y > n + reach) {
      continue;
    }
    const double peak = setup.strongest_spot_counts * r.intensity;
    for (int py = std::max(0, static_cast<int>(y) - reach);
         py <= std::min(n - 1, static_cast<int>(y) + reach); ++py) {
      for (int px = std::max(0, static_cast<int>(x) - reach);
           px <= std::min(n - 1, static_cast<int>(x) + reach); ++px) {
        const double d2 = (px - x) * (px - x) + (py - y) * (py - y);
        counts[static_cast<std::size_t>(py) * n + px] += peak * std::exp(-d2 / (2 * sigma * sigma));
      }
    }
    const bool in_view = x >= 3 * sigma && y >= 3 * sigma && x <= n - 1 - 3 * sigma &&
                         y <= n - 1 - 3 * sigma &&
                         std::hypot(x - rec.centre_x_px, y - rec.centre_y_px) > 6 * beam_sigma;
    rec.spots.push_back({x, y, peak, r.hkl, in_view, under_rod(x, y), false});
  }

  const double clip = setup.variant == Sim_Variant::saturated
                          ? setup.offset_counts + setup.saturation_fraction * setup.beam_peak_counts
                          : 65535.0;
  std::normal_distribution<double> normal(0, 1);
  std::vector<float> values(counts.size());
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * n + x;
      // The stop lets a little scattered light through.
      const double mean = under_rod(x, y) ? 0.02 * setup.diffuse_counts : counts[i];
      // Poisson counts and the read noise; above a few tens of counts their normal limit.
      constexpr double normal_from = 30;
      const double read_variance = setup.read_noise_counts * setup.read_noise_counts;
      const double read =
          setup.offset_counts +
          (mean < normal_from ? static_cast<double>(std::poisson_distribution<int>(mean)(random)) +
                                    setup.read_noise_counts * normal(random)
                              : mean + std::sqrt(mean + read_variance) * normal(random));
      values[i] = static_cast<float>(std::clamp(std::round(read), 0.0, clip));
    }
  }
  for (Sim_Spot& s : rec.spots) {
    const long sx = std::clamp(std::lround(s.x_px), 0L, static_cast<long>(n - 1));
    const long sy = std::clamp(std::lround(s.y_px), 0L, static_cast<long>(n - 1));
    s.saturated = setup.offset_counts + counts[static_cast<std::size_t>(sy * n + sx)] > clip;
  }
  rec.image = Pattern_Image::from_values(n, n, Pixel_Type::uint16, std::move(values)).value();
  return rec;
}

// The crystals and zones the sets are drawn from.
struct Sim_Zone {
  Sim_Crystal crystal;
  std::array<int, 3> uvw;
};

inline std::vector<Sim_Zone> sim_zones() {
  return {{silicon(), {0, 0, 1}},   {silicon(), {0, 1, 1}},   {silicon(), {1, 1, 2}},
          {aluminium(), {0, 0, 1}}, {aluminium(), {0, 1, 1}}, {aluminium(), {1, 1, 1}},
          {magnesium(), {0, 0, 1}}, {magnesium(), {1, 0, 0}}, {magnesium(), {1, 1, 0}},
          {rutile(), {0, 0, 1}},    {rutile(), {1, 0, 0}},    {rutile(), {1, 1, 1}}};
}

}  // namespace orlenta::test
