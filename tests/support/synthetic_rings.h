// Recorded ring patterns of a polycrystal as a camera gives them, for the tests and benchmarks.
#pragma once

// Drawn from first principles: elliptical rings of Gaussian section, a saturated direct beam, a
// diffuse halo, a flat floor, a beam stop, texture, Poisson noise and 16-bit clipping.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "image/pattern_image.h"

namespace orlenta::test {

// One ring: its true radius (the geometric mean of its semi-axes) and its peak height.
struct Drawn_Ring {
  double radius_px = 0.0;
  double peak_counts = 0.0;
};

struct Ring_Scene {
  int width_px = 1024;
  int height_px = 1024;
  double centre_x_px = 511.5;
  double centre_y_px = 511.5;
  double ellipticity = 0.0;     // major over minor semi-axis, minus 1
  double major_axis_deg = 0.0;  // from +x toward +y (down)
  double ring_sigma_px = 1.6;
  double beam_peak_counts = 200000;  // saturates
  double beam_sigma_px = 6.0;
  double halo_counts = 900;
  double halo_length_px = 140;
  double floor_counts = 30;
  // A beam stop: a disc about (stop_x, stop_y) and an arm from it to the right edge, recording
  // a tenth of the floor. None of radius 0.
  double stop_radius_px = 0.0;
  double stop_x_px = 0.0;
  double stop_y_px = 0.0;
  double stop_arm_width_px = 0.0;
  // Texture: each ring's height varies around it by this much, as a few random harmonics of
  // the azimuth.
  double texture = 0.0;
  bool poisson = true;
  std::uint32_t seed = 1;
  std::vector<Drawn_Ring> rings;
};

// The true radius of the ring through (x, y): rho^2 = u^2 / (1 + e) + v^2 (1 + e), u along the
// major axis and v across it, so the semi-axes are rho sqrt(1 + e) and rho / sqrt(1 + e).
inline double scene_radius(const Ring_Scene& scene, double x, double y) {
  const double angle = scene.major_axis_deg * std::numbers::pi / 180.0;
  const double dx = x - scene.centre_x_px;
  const double dy = y - scene.centre_y_px;
  const double u = dx * std::cos(angle) + dy * std::sin(angle);
  const double v = -dx * std::sin(angle) + dy * std::cos(angle);
  return std::sqrt(u * u / (1 + scene.ellipticity) + v * v * (1 + scene.ellipticity));
}

inline Pattern_Image draw_ring_scene(const Ring_Scene& scene) {
  std::mt19937 random(scene.seed);
  std::vector<float> values(static_cast<std::size_t>(scene.width_px) *
                            static_cast<std::size_t>(scene.height_px));
  const double reach = 6 * scene.ring_sigma_px;
  constexpr int harmonics = 6;
  std::uniform_real_distribution<double> turn(0.0, 2 * std::numbers::pi);
  std::vector<std::array<double, harmonics>> phases(scene.rings.size());
  for (auto& ring_phases : phases) {
    for (double& phase : ring_phases) {
      phase = turn(random);
    }
  }
  for (int y = 0; y < scene.height_px; ++y) {
    for (int x = 0; x < scene.width_px; ++x) {
      const double rho = scene_radius(scene, x, y);
      const double r = std::hypot(x - scene.centre_x_px, y - scene.centre_y_px);
      double counts = scene.floor_counts + scene.halo_counts * std::exp(-r / scene.halo_length_px) +
                      scene.beam_peak_counts *
                          std::exp(-r * r / (2 * scene.beam_sigma_px * scene.beam_sigma_px));
      const double azimuth = std::atan2(y - scene.centre_y_px, x - scene.centre_x_px);
      for (std::size_t i = 0; i < scene.rings.size(); ++i) {
        const Drawn_Ring& ring = scene.rings[i];
        const double off = rho - ring.radius_px;
        if (std::abs(off) < reach) {
          double waves = 0.0;
          for (int k = 0; k < harmonics; ++k) {
            waves += std::cos((k + 1) * azimuth + phases[i][static_cast<std::size_t>(k)]);
          }
          const double texture = std::max(0.0, 1 + scene.texture * waves / std::sqrt(3.0));
          counts += texture * ring.peak_counts *
                    std::exp(-off * off / (2 * scene.ring_sigma_px * scene.ring_sigma_px));
        }
      }
      const bool stopped =
          scene.stop_radius_px > 0 &&
          (std::hypot(x - scene.stop_x_px, y - scene.stop_y_px) < scene.stop_radius_px ||
           (x > scene.stop_x_px && std::abs(y - scene.stop_y_px) < 0.5 * scene.stop_arm_width_px));
      if (stopped) {
        counts = 0.1 * scene.floor_counts;
      }
      if (scene.poisson) {
        counts = counts < 1e6 ? std::poisson_distribution<long>(counts)(random) : counts;
      }
      values[static_cast<std::size_t>(y) * static_cast<std::size_t>(scene.width_px) +
             static_cast<std::size_t>(x)] =
          static_cast<float>(std::clamp(std::round(counts), 0.0, 65535.0));
    }
  }
  return Pattern_Image::from_values(scene.width_px, scene.height_px, Pixel_Type::uint16,
                                    std::move(values))
      .value();
}

// Gold, a = 0.40782 nm, face centred: its rings to (4 2 2) as a textbook lists them, with
// h^2 + k^2 + l^2 and the multiplicity.
struct Gold_Line {
  int h, k, l;
  int n;
  int multiplicity;
};
inline constexpr double gold_a_nm = 0.40782;
inline constexpr Gold_Line gold_lines[] = {
    {1, 1, 1, 3, 8},  {2, 0, 0, 4, 6},   {2, 2, 0, 8, 12},  {3, 1, 1, 11, 24}, {2, 2, 2, 12, 8},
    {4, 0, 0, 16, 6}, {3, 3, 1, 19, 24}, {4, 2, 0, 20, 24}, {4, 2, 2, 24, 24},
};

// The gold rings at `scale` (nm^-1 per px) out to `max_radius_px`: heights as multiplicity
// x f^2 over the circumference, f falling with q as an electron scattering factor does.
inline std::vector<Drawn_Ring> gold_rings(double scale, double max_radius_px,
                                          double strongest_counts) {
  std::vector<Drawn_Ring> rings;
  const auto height = [](const Gold_Line& line) {
    const double q = std::sqrt(static_cast<double>(line.n)) / gold_a_nm;
    const double f = 1.0 / (1.0 + 0.04 * q * q);
    return line.multiplicity * f * f / q;
  };
  const double first = height(gold_lines[0]);
  for (const Gold_Line& line : gold_lines) {
    const double radius = std::sqrt(static_cast<double>(line.n)) / gold_a_nm / scale;
    if (radius < max_radius_px) {
      rings.push_back({radius, strongest_counts * height(line) / first});
    }
  }
  return rings;
}

}  // namespace orlenta::test
