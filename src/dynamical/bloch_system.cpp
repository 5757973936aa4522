#include "dynamical/bloch_system.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include "physics/cell_geometry.h"
#include "physics/electron_wavelength.h"
#include "physics/reciprocal_grid.h"
#include "structure/absence.h"
#include "structure/structure_factor.h"

namespace orlenta {

namespace {

constexpr double mrad_per_rad = 1000.0;

// The highest index along an axis of length `axis_nm` that a reflection within g_max can have:
// h = g . a.
int index_bound(double gmax, double axis_nm) {
  return static_cast<int>(std::floor(gmax * axis_nm));
}

double length(const std::array<double, 3>& v) {
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The centre of symmetry of the group in fractional coordinates, if it has one: half the
// translation of its inversion.
std::optional<std::array<double, 3>> inversion_centre(const Space_Group& group) {
  for (const Symmetry_Operation& op : group.operations()) {
    bool inversion = true;
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) {
        inversion = inversion && op.rotation[i][j] == (i == j ? -symmetry_denominator : 0);
      }
    }
    if (inversion) {
      return std::array<double, 3>{op.translation[0] / (2.0 * symmetry_denominator),
                                   op.translation[1] / (2.0 * symmetry_denominator),
                                   op.translation[2] / (2.0 * symmetry_denominator)};
    }
  }
  return std::nullopt;
}

// The Fourier coefficients of the potential, each difference of two beams evaluated once.
// With a centre of symmetry the origin is moved onto it: every U_g is then real, which
// changes the phase of each beam and none of the intensities.
class Potential_Coefficients {
 public:
  // Each index of a difference takes 21 bits of the key: differences within +-2^20.
  static constexpr int key_bits = 21;
  static constexpr int key_offset = 1 << (key_bits - 1);
  static constexpr std::uint64_t key_mask = (std::uint64_t{1} << key_bits) - 1;

  Potential_Coefficients(const Crystal_Structure& structure, double scale)
      : factors_(make_structure_factor_model(structure)),
        scale_(scale),
        centre_(inversion_centre(structure.space_group)) {}

  std::complex<double> operator()(int h, int k, int l) {
    const auto field = [](int index) {
      return static_cast<std::uint64_t>(index + key_offset) & key_mask;
    };
    const std::uint64_t key = field(h) << (2 * key_bits) | field(k) << key_bits | field(l);
    const auto [at, added] = known_.try_emplace(key);
    if (added) {
      const std::complex<double> f = factors_(h, k, l);
      if (centre_) {
        const std::array<double, 3>& c = *centre_;
        const double turn = -2 * std::numbers::pi * (h * c[0] + k * c[1] + l * c[2]);
        at->second = scale_ * (f * std::polar(1.0, turn)).real();
      } else {
        at->second = scale_ * f;
      }
    }
    return at->second;
  }

 private:
  Structure_Factor_Model factors_;
  double scale_;
  std::optional<std::array<double, 3>> centre_;
  std::unordered_map<std::uint64_t, std::complex<double>> known_;
};

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

std::string too_many_beams(double gmax) {
  return "g_max " + number_text(gmax) + " nm^-1 gives more than " +
         std::to_string(max_bloch_beams) + " beams";
}

// At most this fraction of a lattice's points is left by its centring (F keeps a quarter).
constexpr std::size_t centring_excess = 8;

// Calls visit(index, m) for every reflection with h u + k v + l w = m, |m| <= laue_zones, and
// |index| within `bound` on each axis: the index along the zone's largest component follows
// from the other two.
template <class Visit>
void for_zone_reflections(const Zone_Axis& zone, int laue_zones, const std::array<int, 3>& bound,
                          Visit visit) {
  const std::array<long long, 3> z{zone.u, zone.v, zone.w};
  std::size_t solved = 0;
  for (std::size_t axis = 1; axis < 3; ++axis) {
    if (std::llabs(z[axis]) > std::llabs(z[solved])) {
      solved = axis;
    }
  }
  const std::size_t p = (solved + 1) % 3;
  const std::size_t q = (solved + 2) % 3;
  for (int first = -bound[p]; first <= bound[p]; ++first) {
    for (int second = -bound[q]; second <= bound[q]; ++second) {
      for (int m = -laue_zones; m <= laue_zones; ++m) {
        const long long rest = m - z[p] * first - z[q] * second;
        if (rest % z[solved] != 0) {
          continue;
        }
        const long long third = rest / z[solved];
        if (third < -bound[solved] || third > bound[solved]) {
          continue;
        }
        std::array<int, 3> index{};
        index[p] = first;
        index[q] = second;
        index[solved] = static_cast<int>(third);
        visit(Miller_Index{index[0], index[1], index[2]}, m);
      }
    }
  }
}

}  // namespace

Result<Bloch_System> make_bloch_system(const Crystal_Structure& structure,
                                       const Bloch_Conditions& conditions) {
  if (!(std::isfinite(conditions.voltage_kv) && conditions.voltage_kv > 0)) {
    return failure("the voltage must be positive");
  }
  const Zone_Axis& zone = conditions.zone;
  if (zone.u == 0 && zone.v == 0 && zone.w == 0) {
    return failure("the zone axis must not be 0 0 0");
  }
  if (!(std::isfinite(conditions.gmax_nm_inv) && conditions.gmax_nm_inv > 0)) {
    return failure("g_max must be positive");
  }
  if (conditions.laue_zones < 0 || conditions.laue_zones > max_laue_zones) {
    return failure("the Laue zones must be 0 to " + std::to_string(max_laue_zones));
  }
  if (!(std::isfinite(conditions.absorption) && conditions.absorption >= 0 &&
        conditions.absorption < 1)) {
    return failure("the absorption must be at least 0 and below 1");
  }

  const Cell_Geometry geometry =
      make_cell_geometry(structure.cell, {zone.u, zone.v, zone.w}, conditions.voltage_kv);
  const double lambda = geometry.wavelength;
  const double zone_length =
      std::hypot(zone.u * geometry.a_x + zone.v * geometry.b_x + zone.w * geometry.c_x,
                 zone.u * geometry.a_y + zone.v * geometry.b_y + zone.w * geometry.c_y,
                 zone.u * geometry.a_z + zone.v * geometry.b_z + zone.w * geometry.c_z);
  const double gmax = conditions.gmax_nm_inv;
  const Absence_Rules rules(structure.space_group);

  Bloch_System system;
  system.wavenumber_nm_inv = 1 / lambda;
  system.absorption = conditions.absorption;
  // The reflections of a Laue zone in the circle |g| <= g_max, over the (conventional) lattice
  // of the zone: pi g_max^2 |r_uvw| / V of them in each. Far more than the beam limit after the
  // strongest centring is refused before they are counted.
  const double per_zone = std::numbers::pi * gmax * gmax * geometry.cell_volume / zone_length;
  if (per_zone * (2 * conditions.laue_zones + 1) >
      static_cast<double>(centring_excess * max_bloch_beams)) {
    return failure(too_many_beams(gmax));
  }
  constexpr double largest_bound = 1 << 19;  // differences of two stay within the key's range
  if (std::max({structure.cell.a, structure.cell.b, structure.cell.c}) * gmax > largest_bound) {
    return failure(too_many_beams(gmax));
  }
  const std::array<int, 3> bound{index_bound(gmax, structure.cell.a),
                                 index_bound(gmax, structure.cell.b),
                                 index_bound(gmax, structure.cell.c)};
  for_zone_reflections(
      zone, conditions.laue_zones, bound, [&](const Miller_Index& index, int laue_zone) {
        if (rules.classify(index.h, index.k, index.l) == Absence::centring) {
          return;
        }
        const Turned_Point point = turned_reciprocal_point(geometry, index.h, index.k, index.l);
        // Along the zone axis g . n = (h u + k v + l w) / |r_uvw| exactly.
        const Bloch_Beam beam{
            index, laue_zone, {point.x / lambda, point.y / lambda, laue_zone / zone_length}};
        if (length(beam.g) <= gmax) {
          system.beams.push_back(beam);
        }
      });
  const auto key = [](const Bloch_Beam& beam) {
    const Miller_Index& i = beam.index;
    return std::tuple(length(beam.g), i.h, i.k, i.l);
  };
  std::ranges::sort(system.beams, {}, key);
  if (system.beams.size() < 2) {
    return failure("g_max " + number_text(gmax) + " nm^-1 holds no reflection besides 0 0 0");
  }
  if (system.beams.size() > max_bloch_beams) {
    return failure(too_many_beams(gmax));
  }

  Potential_Coefficients coefficients(structure, relativistic_gamma(conditions.voltage_kv) /
                                                     (std::numbers::pi * geometry.cell_volume));
  const std::size_t n = system.beams.size();
  system.potential.resize(n * n);
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t i = j; i < n; ++i) {
      const Miller_Index& g = system.beams[i].index;
      const Miller_Index& h = system.beams[j].index;
      const std::complex<double> u = coefficients(g.h - h.h, g.k - h.k, g.l - h.l);
      system.potential[j * n + i] = u;
      system.potential[i * n + j] = std::conj(u);
    }
  }
  return system;
}

std::array<double, 3> incidence_direction(const Beam_Tilt& tilt) {
  const double about_x = tilt.x_mrad / mrad_per_rad;
  const double about_y = tilt.y_mrad / mrad_per_rad;
  return {std::cos(about_x) * std::sin(about_y), -std::sin(about_x),
          std::cos(about_x) * std::cos(about_y)};
}

Structure_Matrix structure_matrix(const Bloch_System& system,
                                  const std::array<double, 3>& direction) {
  const std::size_t n = system.beams.size();
  const double wavenumber = system.wavenumber_nm_inv;
  const std::complex<double> optical(1, system.absorption);
  Structure_Matrix matrix;
  matrix.size = n;
  matrix.hermitian = system.absorption == 0;
  matrix.a.resize(n * n);
  matrix.normal_wavenumber.resize(n);
  for (std::size_t i = 0; i < n * n; ++i) {
    matrix.a[i] = optical * system.potential[i];
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::array<double, 3>& g = system.beams[i].g;
    // K^2 - |k + g|^2 = -(2 k . g + g^2): no cancellation of two large numbers.
    const double two_k_dot_g =
        2 * wavenumber * (direction[0] * g[0] + direction[1] * g[1] + direction[2] * g[2]);
    const double g_squared = g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
    matrix.a[i * n + i] += -(two_k_dot_g + g_squared);
    matrix.normal_wavenumber[i] = wavenumber * direction[2] + g[2];
  }
  return matrix;
}

}  // namespace orlenta
