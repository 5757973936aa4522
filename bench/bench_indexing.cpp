#include <benchmark/benchmark.h>

#include "indexing/spot_geometry.h"
#include "indexing/zone_identification.h"

namespace {

using orlenta::Miller_Index;
using orlenta::Unit_Cell;
using orlenta::Whole;
using orlenta::Zone_Query;

// A query whose spots are the exact R and angles of the given reflections (200 kV, 1 m).
Zone_Query query_for(const Unit_Cell& cell, Whole system, Whole bravais,
                     std::initializer_list<Miller_Index> spots) {
  Zone_Query query;
  query.crystal.cell = cell;
  query.crystal.system_no = system;
  query.crystal.bravais = bravais;
  const orlenta::Reciprocal_Metric metric = orlenta::reciprocal_metric(cell).value();
  const orlenta::Camera_Setting camera =
      orlenta::camera_setting(query.accvolt, query.camera_length);
  const std::vector<Miller_Index> g(spots);
  for (const Miller_Index& spot : g) {
    query.spots.radii.push_back(orlenta::read_spot(metric, camera, spot).radius);
  }
  query.spots.angles.push_back(orlenta::interplanar_angle(metric, g[0], g[1]));
  if (g.size() == 3) {
    query.spots.angles.push_back(orlenta::interplanar_angle(metric, g[0], g[2]));
    query.spots.angles.push_back(orlenta::interplanar_angle(metric, g[1], g[2]));
  }
  return query;
}

void run(benchmark::State& bench, const Zone_Query& query) {
  std::size_t count = 0;
  for ([[maybe_unused]] auto _ : bench) {
    auto candidates = orlenta::identify_zone(query);
    count = candidates ? candidates->size() : 0;
    benchmark::DoNotOptimize(candidates);
  }
  bench.counters["candidates"] = static_cast<double>(count);
}

// The widest tolerances a user may type, as orlenta-index asks them with its ten candidates.
Zone_Query widened(Zone_Query query, double radius_fraction, double angle) {
  query.tolerances.radius_fraction = radius_fraction;
  query.tolerances.angle = angle;
  query.max_candidates = 10;
  return query;
}

const Unit_Cell cubic_cell{0.4, 0.4, 0.4, 90, 90, 90};
const Unit_Cell triclinic_cell{0.9, 1.0, 1.1, 80, 105, 95};

// Face-centred cube along [1 1 2]: (1 1 -1), (2 -2 0) (and (3 -1 -1)).
void BM_identify_zone_cubic_F_two(benchmark::State& bench) {
  run(bench, query_for(cubic_cell, orlenta::system_code::cubic, orlenta::lattice_code::face_centred,
                       {{1, 1, -1}, {2, -2, 0}}));
}

void BM_identify_zone_cubic_F_three(benchmark::State& bench) {
  run(bench, query_for(cubic_cell, orlenta::system_code::cubic, orlenta::lattice_code::face_centred,
                       {{1, 1, -1}, {2, -2, 0}, {3, -1, -1}}));
}

// A triclinic cell near 1 nm along [1 2 3]: low-index spots.
void BM_identify_zone_triclinic_two(benchmark::State& bench) {
  run(bench, query_for(triclinic_cell, orlenta::system_code::triclinic,
                       orlenta::lattice_code::primitive, {{1, 1, -1}, {2, -1, 0}}));
}

void BM_identify_zone_triclinic_three(benchmark::State& bench) {
  run(bench, query_for(triclinic_cell, orlenta::system_code::triclinic,
                       orlenta::lattice_code::primitive, {{1, 1, -1}, {2, -1, 0}, {3, 0, -1}}));
}

// The same cell with spots far out (|g| near 9 nm^-1), where thousands of reflections fit
// each R: the heaviest search the index limit allows.
void BM_identify_zone_triclinic_far_spots(benchmark::State& bench) {
  run(bench, query_for(triclinic_cell, orlenta::system_code::triclinic,
                       orlenta::lattice_code::primitive, {{5, 4, -6}, {7, -5, 1}}));
}

// A 5 nm triclinic cell at 50 % and 90 degrees: nearly every pair of the thousands of
// reflections fits.
void BM_identify_zone_5nm_triclinic_wide_tolerances(benchmark::State& bench) {
  const Unit_Cell cell{4.5, 5.0, 5.5, 80, 105, 95};
  run(bench, widened(query_for(cell, orlenta::system_code::triclinic,
                               orlenta::lattice_code::primitive, {{5, 4, -6}, {7, -5, 1}}),
                     0.5, 90.0));
}

// A 3 nm triclinic cell, three spots far out, at 10 % and 5 degrees.
void BM_identify_zone_3nm_triclinic_three(benchmark::State& bench) {
  const Unit_Cell cell{2.7, 3.0, 3.3, 80, 105, 95};
  run(bench,
      widened(query_for(cell, orlenta::system_code::triclinic, orlenta::lattice_code::primitive,
                        {{5, 4, -6}, {7, -5, 1}, {12, -1, -5}}),
              0.1, 5.0));
}

BENCHMARK(BM_identify_zone_cubic_F_two)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_identify_zone_cubic_F_three)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_identify_zone_triclinic_two)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_identify_zone_triclinic_three)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_identify_zone_triclinic_far_spots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_identify_zone_5nm_triclinic_wide_tolerances)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_identify_zone_3nm_triclinic_three)->Unit(benchmark::kMillisecond);

}  // namespace
