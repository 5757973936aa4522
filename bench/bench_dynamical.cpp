#include <benchmark/benchmark.h>

#include <vector>

#include "crystal_texts.h"
#include "dynamical/bloch_solution.h"
#include "dynamical/dynamical_annotation.h"
#include "dynamical/pass_conditions.h"
#include "dynamical/thickness_curves.h"
#include "figure/pattern_figure.h"
#include "physics/compute_pattern.h"
#include "session/name_setting.h"
#include "session/pattern_pass.h"
#include "session/state_computation.h"
#include "structure/pattern_annotation.h"
#include "structure/read_cif.h"
#include "structure_state.h"

namespace {

using namespace orlenta;

Crystal_Structure structure_of(std::string_view text) {
  return read_cif_text(text).value();
}

// g_max values that give about 100 and about 300 beams: silicon along [1 1 0] (centrosymmetric,
// a real matrix) and gallium arsenide along [0 0 1] (a complex one).
Bloch_Conditions conditions(Zone_Axis zone, double gmax) {
  Bloch_Conditions c;
  c.zone = zone;
  c.gmax_nm_inv = gmax;
  return c;
}

void solve(benchmark::State& state, std::string_view cif, Zone_Axis zone, double gmax) {
  const Crystal_Structure structure = structure_of(cif);
  const Bloch_Conditions c = conditions(zone, gmax);
  std::size_t beams = 0;
  for (auto _ : state) {
    const Result<Bloch_Solution> solution = solve_bloch(structure, c);
    beams = solution->beams().size();
    benchmark::DoNotOptimize(solution);
  }
  state.counters["beams"] = static_cast<double>(beams);
}

void BM_Bloch_Solve_Silicon_110(benchmark::State& state) {
  solve(state, test::silicon_cif, {1, 1, 0}, static_cast<double>(state.range(0)) / 10);
}
BENCHMARK(BM_Bloch_Solve_Silicon_110)->Arg(175)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_Bloch_Solve_Gallium_Arsenide_001(benchmark::State& state) {
  solve(state, test::gallium_arsenide_cif, {0, 0, 1}, static_cast<double>(state.range(0)) / 10);
}
BENCHMARK(BM_Bloch_Solve_Gallium_Arsenide_001)->Arg(200)->Arg(350)->Unit(benchmark::kMillisecond);

// One thickness from a solved system of about 300 beams: what a thickness slider redraws.
void BM_Bloch_One_Thickness(benchmark::State& state) {
  const Result<Bloch_Solution> solution =
      solve_bloch(structure_of(test::silicon_cif), conditions({1, 1, 0}, 30.0));
  std::vector<double> intensities;
  double t = 0;
  for (auto _ : state) {
    solution->intensities_at(t, intensities);
    t += 0.5;
    benchmark::DoNotOptimize(intensities.data());
  }
  state.counters["beams"] = static_cast<double>(solution->beams().size());
}
BENCHMARK(BM_Bloch_One_Thickness)->Unit(benchmark::kMicrosecond);

// Precession of 20 mrad in 64 steps at about 100 beams, solved and evaluated at one thickness.
void BM_Bloch_Precession(benchmark::State& state) {
  const Crystal_Structure structure = structure_of(test::silicon_cif);
  Bloch_Conditions c = conditions({1, 1, 0}, 17.5);
  c.precession_mrad = 20;
  c.precession_steps = 64;
  for (auto _ : state) {
    const Result<Bloch_Solution> solution = solve_bloch(structure, c);
    benchmark::DoNotOptimize(solution->intensities_at(50));
  }
}
BENCHMARK(BM_Bloch_Precession)->Unit(benchmark::kMillisecond);

// What the output window redoes as its thickness slider moves: silicon along [1 1 0] at order 4
// with the default g_max, one thickness evaluated, the spots annotated and the figure built.
void BM_Dynamical_Pattern_At_A_Thickness(benchmark::State& state) {
  const Crystal_Structure structure = structure_of(test::silicon_cif);
  Parameter_State pass = test::state_for(structure, {1, 1, 0}, 4);
  set_names(pass);
  const Pass_Outcome kinematic_pass = run_pass(pass, &structure, false);
  const Diffraction_Result& result = kinematic_pass.computation.result;
  const Pattern_Annotation& kinematic = *kinematic_pass.notes.annotation;
  const Result<Bloch_Solution> solution =
      solve_bloch(on_pass_cell(structure, pass), pass_conditions(pass));
  const std::vector<std::optional<std::size_t>> beams = spot_beams(result, solution.value());
  std::vector<double> intensities;
  double t = 0;
  for (auto _ : state) {
    solution->intensities_at(t, intensities);
    const Pattern_Annotation drawn = dynamical_annotation(kinematic, beams, intensities);
    benchmark::DoNotOptimize(build_pattern_figure(result, pass, switches_of(pass), &drawn));
    t += 0.5;
  }
  state.counters["beams"] = static_cast<double>(solution->beams().size());
}
BENCHMARK(BM_Dynamical_Pattern_At_A_Thickness)->Unit(benchmark::kMillisecond);

// The I(t) plot's curves of two beams, 401 thicknesses of about 300 beams.
void BM_Thickness_Curves(benchmark::State& state) {
  const Result<Bloch_Solution> solution =
      solve_bloch(structure_of(test::silicon_cif), conditions({1, 1, 0}, 30.0));
  const std::vector<Miller_Index> spots = {{0, 0, 2}, {1, -1, 1}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(thickness_curves(solution.value(), spots, 200.0, 401));
  }
}
BENCHMARK(BM_Thickness_Curves)->Unit(benchmark::kMillisecond);

}  // namespace
