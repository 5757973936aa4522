/*
 * Measures how fast a whole set of patterns is computed for one crystal in many orientations, with
 * one and with four threads. The rotations are generated once before timing starts, and each
 * iteration passes all of them to compute_pattern_set.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "crystal/crystal_catalogue.h"
#include "physics/oriented_pattern.h"
#include "physics/pattern_request.h"
#include "python/pattern_set.h"

namespace {

using orlenta::Orientation_Matrix;

// 2196 rotations drawn evenly over all orientations, from unit quaternions of a fixed seed.
std::vector<Orientation_Matrix> orientation_atlas() {
  std::mt19937 random(11);
  std::normal_distribution<double> normal;
  std::vector<Orientation_Matrix> matrices;
  for (int i = 0; i < 2196; ++i) {
    // Four independent normal values have no preferred direction in four dimensions, so scaling
    // them to unit length spreads the quaternions evenly over the sphere.
    double w = normal(random), x = normal(random), y = normal(random), z = normal(random);
    const double length = std::sqrt(w * w + x * x + y * y + z * z);
    w /= length;
    x /= length;
    y /= length;
    z /= length;
    // The standard matrix of a unit quaternion; w = 1 with x = y = z = 0 gives the identity. It is
    // a pure rotation only because the length was divided out above.
    matrices.push_back({{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                         {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                         {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}});
  }
  return matrices;
}

// orlenta.patterns(orientations=...) of a face-centred cubic cell, a = 0.4 nm, at 200 kV,
// order 3, over `threads` threads; one item is one pattern.
void BM_OrientedPatternSet_CubicOrder3(benchmark::State& bench) {
  orlenta::Pattern_Request request;
  request.cell = {0.4, 0.4, 0.4, 90, 90, 90};
  request.system = orlenta::system_code::cubic;
  request.lattice = orlenta::lattice_code::face_centred;
  request.voltage_kv = 200;
  request.order = 3;
  const std::vector<Orientation_Matrix> matrices = orientation_atlas();
  const auto threads = static_cast<unsigned>(bench.range(0));
  for ([[maybe_unused]] auto _ : bench) {
    benchmark::DoNotOptimize(orlenta::python::compute_pattern_set(request, matrices, threads));
  }
  bench.SetItemsProcessed(bench.iterations() * static_cast<std::int64_t>(matrices.size()));
}
// Wall-clock time is needed because CPU time by default covers only the main thread and would miss
// work done on others.
BENCHMARK(BM_OrientedPatternSet_CubicOrder3)->Arg(1)->Arg(4)->UseRealTime();

}  // namespace
