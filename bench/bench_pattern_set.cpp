#include <benchmark/benchmark.h>

#include <vector>

#include "crystal/crystal_catalogue.h"
#include "physics/pattern_request.h"
#include "python/pattern_set.h"

namespace {

using orlenta::Beam_Direction;

// Every zone [u v w] with components within 6 of 0 but [0 0 0]: 2196 zones.
std::vector<Beam_Direction> zone_atlas() {
  std::vector<Beam_Direction> zones;
  for (int u = -6; u <= 6; ++u) {
    for (int v = -6; v <= 6; ++v) {
      for (int w = -6; w <= 6; ++w) {
        if (u != 0 || v != 0 || w != 0) {
          zones.push_back({u, v, w});
        }
      }
    }
  }
  return zones;
}

// orlenta.patterns of a face-centred cubic cell, a = 0.4 nm, at 200 kV, order 3, over
// `threads` threads; one item is one pattern. The goal is 100 000 patterns per second per core.
void BM_PatternSet_CubicOrder3(benchmark::State& bench) {
  orlenta::Pattern_Request request;
  request.cell = {0.4, 0.4, 0.4, 90, 90, 90};
  request.system = orlenta::system_code::cubic;
  request.lattice = orlenta::lattice_code::face_centred;
  request.voltage_kv = 200;
  request.order = 3;
  const std::vector<Beam_Direction> zones = zone_atlas();
  const auto threads = static_cast<unsigned>(bench.range(0));
  for ([[maybe_unused]] auto _ : bench) {
    benchmark::DoNotOptimize(orlenta::python::compute_pattern_set(request, zones, threads));
  }
  bench.SetItemsProcessed(bench.iterations() * static_cast<std::int64_t>(zones.size()));
}
BENCHMARK(BM_PatternSet_CubicOrder3)->Arg(1)->Arg(4)->UseRealTime();

}  // namespace
