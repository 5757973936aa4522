#include <benchmark/benchmark.h>

#include <array>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "crystal/crystal_catalogue.h"
#include "crystal_texts.h"
#include "physics/compute_pattern.h"
#include "session/parameter_state.h"
#include "session/pattern_pass.h"
#include "session/state_computation.h"
#include "structure/pattern_annotation.h"
#include "structure/read_cif.h"
#include "structure_state.h"

namespace {

using namespace orlenta;

// A cell of `sites` general sites of five elements at random positions, after `header` (the
// cell and the group), with U_iso and, when asked, anisotropic U.
std::string general_sites_cif(const std::string& header, int sites, unsigned seed,
                              bool anisotropic) {
  std::string text = "data_big\n" + header +
                     "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                     "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n";
  const char* elements[] = {"C", "N", "O", "Si", "Zr"};
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int s = 0; s < sites; ++s) {
    text += std::string(elements[s % 5]) + std::to_string(s) + " " + elements[s % 5] + " " +
            std::to_string(unit(random)) + " " + std::to_string(unit(random)) + " " +
            std::to_string(unit(random)) + " 0.01\n";
  }
  if (anisotropic) {
    text +=
        "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
        "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
        "_atom_site_aniso_U_23\n";
    for (int s = 0; s < sites; ++s) {
      text += std::string(elements[s % 5]) + std::to_string(s) +
              " 0.010 0.012 0.011 0.001 0.002 -0.001\n";
    }
  }
  return text;
}

// A P 1 21/c 1 cell of 50 general sites: 200 atoms.
std::string two_hundred_atom_cif(bool anisotropic) {
  return general_sites_cif(
      "_cell_length_a 10.2\n_cell_length_b 12.4\n_cell_length_c 14.1\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 101.5\n_cell_angle_gamma 90\n"
      "_symmetry_space_group_name_H-M 'P 1 21/c 1'\n",
      50, 7, anisotropic);
}

// 10^4 general sites in `group`, on a tetragonal cell that every group used here accepts.
std::string ten_thousand_site_cif(const std::string& group) {
  return general_sites_cif(
      "_cell_length_a 60.2\n_cell_length_b 60.2\n_cell_length_c 64.1\n"
      "_symmetry_space_group_name_H-M '" +
          group + "'\n",
      10000, 11, false);
}

// The groups of the large-cell benchmarks, by their order: 4 x 10^4 and 8 x 10^4 atoms, and
// 1.92 x 10^6, which the reader refuses.
const std::array<std::string, 3> large_cell_groups{"P 1 21/c 1", "P m m m", "F m -3 m"};

// Reading a file of 10^4 sites: parsing, the symmetry images, the special positions.
void BM_read_10000_sites(benchmark::State& bench) {
  const std::string text =
      ten_thousand_site_cif(large_cell_groups.at(static_cast<std::size_t>(bench.range(0))));
  std::size_t atoms = 0;
  for ([[maybe_unused]] auto _ : bench) {
    Result<Crystal_Structure> structure = read_cif_text(text);
    atoms = structure.ok() ? structure->atoms.size() : 0;
    benchmark::DoNotOptimize(atoms);
  }
  bench.counters["atoms"] = static_cast<double>(atoms);
}

// The structure-factor model of those cells, as every changed cell makes it.
void BM_model_10000_sites(benchmark::State& bench) {
  const Result<Crystal_Structure> structure = read_cif_text(
      ten_thousand_site_cif(large_cell_groups.at(static_cast<std::size_t>(bench.range(0)))));
  if (!structure) {
    bench.SkipWithError(structure.error().c_str());
    return;
  }
  for ([[maybe_unused]] auto _ : bench) {
    const Structure_Factor_Model model = make_structure_factor_model(*structure);
    benchmark::DoNotOptimize(model.atom_count());
  }
  bench.counters["atoms"] = static_cast<double>(structure->atoms.size());
}

using test::state_for;

// A whole pass with rock salt along [0 0 1], order 5: the pattern, then |F|, intensities,
// absences and double diffraction; the structure's model is made once, as it is while the
// cell stays.
void BM_rock_salt_pattern_annotated(benchmark::State& bench) {
  const Crystal_Structure structure = read_cif_text(test::rock_salt_cif).value();
  const Parameter_State base = state_for(structure, {0, 0, 1}, 5);
  const Structure_Factor_Model factors = make_structure_factor_model(structure, cell_of(base));
  const Absence_Rules rules(structure.space_group);
  Pattern_Annotation annotation;
  for ([[maybe_unused]] auto _ : bench) {
    Parameter_State state = base;
    Pattern_Computation pass = compute_pattern(state);
    annotate_pattern(pass.result, {state.incident_h, state.incident_k, state.incident_l}, factors,
                     rules, annotation);
    benchmark::DoNotOptimize(annotation.intensity.data());
  }
}

// The same with the model made from the structure in every pass (a changed cell).
void BM_rock_salt_pattern_annotated_from_state(benchmark::State& bench) {
  const Crystal_Structure structure = read_cif_text(test::rock_salt_cif).value();
  const Parameter_State base = state_for(structure, {0, 0, 1}, 5);
  for ([[maybe_unused]] auto _ : bench) {
    Parameter_State state = base;
    const Pass_Outcome pass = run_pass(state, &structure, false);
    benchmark::DoNotOptimize(pass.notes.annotation->intensity.data());
  }
}

// F of every excited spot of an order-10 pattern of a 200-atom cell along [1 1 1].
void run_two_hundred_atoms(benchmark::State& bench, bool anisotropic) {
  const Crystal_Structure structure = read_cif_text(two_hundred_atom_cif(anisotropic)).value();
  Parameter_State state = state_for(structure, {1, 1, 1}, max_order);
  const Pattern_Computation pass = compute_pattern(state);
  const Structure_Factor_Model factors = make_structure_factor_model(structure, cell_of(state));
  const auto n = static_cast<int>(pass.result.hkl_order);
  std::vector<std::complex<double>> f(pass.result.indices_all.size());
  for ([[maybe_unused]] auto _ : bench) {
    for (std::size_t r = 0; r < f.size(); ++r) {
      const Grid_Position& p = pass.result.indices_all[r];
      f[r] = factors(p.i - n, p.j - n, p.m - n);
    }
    benchmark::DoNotOptimize(f.data());
  }
  bench.counters["atoms"] = static_cast<double>(factors.atom_count());
  bench.counters["spots"] = static_cast<double>(f.size());
}

void BM_structure_factors_200_atoms_order_10(benchmark::State& bench) {
  run_two_hundred_atoms(bench, false);
}

void BM_structure_factors_200_anisotropic_atoms_order_10(benchmark::State& bench) {
  run_two_hundred_atoms(bench, true);
}

BENCHMARK(BM_rock_salt_pattern_annotated)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_rock_salt_pattern_annotated_from_state)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_structure_factors_200_atoms_order_10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_structure_factors_200_anisotropic_atoms_order_10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_read_10000_sites)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_model_10000_sites)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
