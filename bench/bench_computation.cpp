/*
 * Times compute_pattern alone on two crystals, a cubic and a triclinic one, at growing order. Each
 * benchmark turns its argument into a request through a builder and hands it to the shared loop,
 * so building the request stays outside the timed part.
 */
#include <benchmark/benchmark.h>

#include "crystal/crystal_catalogue.h"
#include "physics/compute_pattern.h"
#include "request_builder.h"

namespace {

using orlenta::Pattern_Request;
using orlenta::Whole;
using orlenta::test::request;

// Face-centred cubic a = 0.4 nm along [0 0 1] at 200 kV, 1 m, 10 %.
Pattern_Request cubic_face_centred(Whole order) {
  return request()
      .cubic(0.4, orlenta::lattice_code::face_centred)
      .zone(0, 0, 1)
      .voltage(200)
      .order(order);
}

// The defaults: triclinic 1 1 1 nm, 60 70 80 degrees, [1 1 1], 100 kV, 1 m, 10 %.
Pattern_Request triclinic_defaults(Whole order) {
  return request().order(order);
}

void run(benchmark::State& bench, const Pattern_Request& request) {
  for ([[maybe_unused]] auto _ : bench) {
    // The result is built and destroyed inside the loop, so its allocation and release count
    // towards the time.
    orlenta::Pattern_Computation pass = orlenta::compute_pattern(request);
    benchmark::DoNotOptimize(pass);
  }
}

void BM_compute_pattern_cubic_F(benchmark::State& bench) {
  run(bench, cubic_face_centred(bench.range(0)));
}

void BM_compute_pattern_triclinic(benchmark::State& bench) {
  run(bench, triclinic_defaults(bench.range(0)));
}

// Each Arg reaches the benchmark as range(0), the order of the pattern.
BENCHMARK(BM_compute_pattern_cubic_F)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_compute_pattern_triclinic)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
