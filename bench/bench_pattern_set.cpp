#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <span>
#include <vector>

#include "crystal/crystal_catalogue.h"
#include "physics/oriented_pattern.h"
#include "physics/pattern_request.h"
#include "python/pattern_set.h"

namespace {

using orlenta::Beam_Direction;
using orlenta::Orientation_Matrix;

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

// 2196 rotations drawn evenly over all orientations, from unit quaternions of a fixed seed.
std::vector<Orientation_Matrix> orientation_atlas() {
  std::mt19937 random(11);
  std::normal_distribution<double> normal;
  std::vector<Orientation_Matrix> matrices;
  for (int i = 0; i < 2196; ++i) {
    double w = normal(random), x = normal(random), y = normal(random), z = normal(random);
    const double length = std::sqrt(w * w + x * x + y * y + z * z);
    w /= length;
    x /= length;
    y /= length;
    z /= length;
    matrices.push_back({{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                         {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                         {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}});
  }
  return matrices;
}

// orlenta.patterns of a face-centred cubic cell, a = 0.4 nm, at 200 kV, order 3, for `items`
// (zones or orientations) over `threads` threads; one item is one pattern. The goal is 100 000
// patterns per second per core.
template <class Item>
void pattern_set_of(benchmark::State& bench, const std::vector<Item>& items) {
  orlenta::Pattern_Request request;
  request.cell = {0.4, 0.4, 0.4, 90, 90, 90};
  request.system = orlenta::system_code::cubic;
  request.lattice = orlenta::lattice_code::face_centred;
  request.voltage_kv = 200;
  request.order = 3;
  const auto threads = static_cast<unsigned>(bench.range(0));
  for ([[maybe_unused]] auto _ : bench) {
    benchmark::DoNotOptimize(
        orlenta::python::compute_pattern_set(request, std::span<const Item>(items), threads));
  }
  bench.SetItemsProcessed(bench.iterations() * static_cast<std::int64_t>(items.size()));
}

void BM_PatternSet_CubicOrder3(benchmark::State& bench) {
  pattern_set_of(bench, zone_atlas());
}
BENCHMARK(BM_PatternSet_CubicOrder3)->Arg(1)->Arg(4)->UseRealTime();

void BM_OrientedPatternSet_CubicOrder3(benchmark::State& bench) {
  pattern_set_of(bench, orientation_atlas());
}
BENCHMARK(BM_OrientedPatternSet_CubicOrder3)->Arg(1)->Arg(4)->UseRealTime();

}  // namespace
