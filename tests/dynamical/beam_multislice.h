// Multislice in reciprocal space on a set of beams: a reference for the Bloch-wave tests.
#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

#include "crystal/miller_index.h"
#include "structure/crystal_structure.h"
#include "structure/structure_factor.h"

namespace orlenta::test {

// An independent reference for cubic crystals: a multislice in reciprocal space on a given set
// of beams. The slices lie across the zone axis; each slice is half a Fresnel propagation, the
// transmission exp(i pi dz U / k_n) of the projected potential (U acting as the convolution
// U_{g-h} on the beams, its exponential summed as a power series) and the other half.
// Wavelength and relativistic mass from the physical constants.
struct Beam_Multislice {
  const Crystal_Structure* structure = nullptr;  // cubic, a in nm
  double voltage_kv = 200.0;
  std::array<double, 3> zone{0, 0, 1};
  // Incident directions (unit vectors in the crystal frame), averaged.
  std::vector<std::array<double, 3>> directions;
  double absorption = 0.0;
  double slice_nm = 0.1;
};

using Complex = std::complex<double>;

inline double relativistic_wavelength_nm(double kv) {
  constexpr double planck = 6.62607015e-34;        // J s
  constexpr double electron_mass = 9.1093837e-31;  // kg
  constexpr double charge = 1.602176634e-19;       // C
  constexpr double light = 299792458.0;            // m / s
  const double volts = kv * 1000;
  const double energy = charge * volts;
  const double momentum =
      std::sqrt(2 * electron_mass * energy * (1 + energy / (2 * electron_mass * light * light)));
  return planck / momentum * 1e9;
}

inline double relativistic_mass_ratio(double kv) {
  constexpr double rest_energy_kev = 510.99895;
  return 1 + kv / rest_energy_kev;
}

// exp(m) of a small n x n matrix (row-major) by its power series.
inline std::vector<Complex> matrix_exponential(const std::vector<Complex>& m, std::size_t n) {
  std::vector<Complex> sum(n * n, 0.0);
  std::vector<Complex> term(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    sum[i * n + i] = 1.0;
    term[i * n + i] = 1.0;
  }
  std::vector<Complex> next(n * n);
  for (int order = 1; order < 40; ++order) {
    double largest = 0;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        Complex value = 0;
        for (std::size_t p = 0; p < n; ++p) {
          value += term[i * n + p] * m[p * n + j];
        }
        next[i * n + j] = value / static_cast<double>(order);
        largest = std::max(largest, std::abs(next[i * n + j]));
      }
    }
    term.swap(next);
    for (std::size_t i = 0; i < n * n; ++i) {
      sum[i] += term[i];
    }
    if (largest < 1e-18) {
      break;
    }
  }
  return sum;
}

// |psi_g|^2 of each beam at thicknesses 0, every_nm, 2 every_nm, ... up to up_to_nm.
inline std::vector<std::vector<double>> beam_multislice(const Beam_Multislice& setup,
                                                        const std::vector<Miller_Index>& beams,
                                                        double every_nm, double up_to_nm) {
  const std::size_t n = beams.size();
  const double a = setup.structure->cell.a;
  const double wavenumber = 1 / relativistic_wavelength_nm(setup.voltage_kv);
  const double scale = relativistic_mass_ratio(setup.voltage_kv) / (std::numbers::pi * a * a * a);
  const Structure_Factor_Model factors = make_structure_factor_model(*setup.structure);
  const double zone_length = std::hypot(setup.zone[0], setup.zone[1], setup.zone[2]);
  const std::array<double, 3> normal{setup.zone[0] / zone_length, setup.zone[1] / zone_length,
                                     setup.zone[2] / zone_length};

  std::vector<Complex> potential(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const Miller_Index& g = beams[i];
      const Miller_Index& h = beams[j];
      potential[i * n + j] =
          Complex(1, setup.absorption) * scale * factors(g.h - h.h, g.k - h.k, g.l - h.l);
    }
  }

  const auto steps_per_record = static_cast<int>(std::lround(every_nm / setup.slice_nm));
  const auto records = static_cast<std::size_t>(std::lround(up_to_nm / every_nm)) + 1;
  std::vector<std::vector<double>> intensities(records, std::vector<double>(n, 0.0));
  const double weight = 1.0 / static_cast<double>(setup.directions.size());
  for (const std::array<double, 3>& direction : setup.directions) {
    std::vector<Complex> half_step(n);
    std::vector<double> normal_k(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::array<double, 3> g{beams[i].h / a, beams[i].k / a, beams[i].l / a};
      std::array<double, 3> kg{};
      for (std::size_t c = 0; c < 3; ++c) {
        kg[c] = wavenumber * direction[c] + g[c];
      }
      normal_k[i] = kg[0] * normal[0] + kg[1] * normal[1] + kg[2] * normal[2];
      const double excitation =
          wavenumber * wavenumber - (kg[0] * kg[0] + kg[1] * kg[1] + kg[2] * kg[2]);
      half_step[i] =
          std::exp(Complex(0, std::numbers::pi * setup.slice_nm / 2 * excitation / normal_k[i]));
    }
    std::vector<Complex> exponent(n * n);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        exponent[i * n + j] =
            Complex(0, std::numbers::pi * setup.slice_nm / normal_k[i]) * potential[i * n + j];
      }
    }
    const std::vector<Complex> transmission = matrix_exponential(exponent, n);

    std::vector<Complex> psi(n, 0.0);
    psi[0] = 1.0;
    std::vector<Complex> next(n);
    for (std::size_t record = 0; record < records; ++record) {
      if (record > 0) {
        for (int step = 0; step < steps_per_record; ++step) {
          for (std::size_t i = 0; i < n; ++i) {
            psi[i] *= half_step[i];
          }
          for (std::size_t i = 0; i < n; ++i) {
            Complex value = 0;
            for (std::size_t j = 0; j < n; ++j) {
              value += transmission[i * n + j] * psi[j];
            }
            next[i] = value;
          }
          for (std::size_t i = 0; i < n; ++i) {
            psi[i] = next[i] * half_step[i];
          }
        }
      }
      for (std::size_t i = 0; i < n; ++i) {
        intensities[record][i] += weight * std::norm(psi[i]);
      }
    }
  }
  return intensities;
}

}  // namespace orlenta::test
