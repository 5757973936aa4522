#include <benchmark/benchmark.h>

#include "crystal/crystal_catalogue.h"
#include "physics/compute_pattern.h"
#include "session/parameter_state.h"
#include "session/state_computation.h"

namespace {

using orlenta::Number;
using orlenta::Parameter_State;
using orlenta::Whole;

// Face-centred cubic a = 0.4 nm along [0 0 1] at 200 kV, 1 m, 10 %.
Parameter_State cubic_face_centred(Whole order) {
  Parameter_State state;
  state.System_No = orlenta::system_code::cubic;
  state.bravais = orlenta::lattice_code::face_centred;
  state.a = state.b = state.c = Number::floating(0.4);
  state.alpha = state.beta = state.gamma = Number::whole(90);
  state.incident_h = 0;
  state.incident_k = 0;
  state.incident_l = 1;
  state.accvolt = Number::floating(200);
  state.cameraC = Number::floating(1);
  state.spotD = Number::floating(10);
  state.hkl_order = order;
  return state;
}

// The defaults: triclinic 1 1 1 nm, 60 70 80 degrees, [1 1 1], 100 kV, 1 m, 10 %.
Parameter_State triclinic_defaults(Whole order) {
  Parameter_State state;
  state.hkl_order = order;
  return state;
}

// Every iteration computes from a fresh copy, since the computation divides spotD in the state.
void run(benchmark::State& bench, const Parameter_State& base) {
  for ([[maybe_unused]] auto _ : bench) {
    Parameter_State state = base;
    orlenta::Pattern_Computation pass = orlenta::compute_pattern(state);
    benchmark::DoNotOptimize(pass);
  }
}

void BM_compute_pattern_cubic_F(benchmark::State& bench) {
  run(bench, cubic_face_centred(bench.range(0)));
}

void BM_compute_pattern_triclinic(benchmark::State& bench) {
  run(bench, triclinic_defaults(bench.range(0)));
}

BENCHMARK(BM_compute_pattern_cubic_F)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_compute_pattern_triclinic)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
