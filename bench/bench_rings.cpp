/*
 * Times the calibration of a recorded ring pattern against a known phase. A gold pattern is drawn
 * once and gold's ring list computed once, both before the timed loop, so a measured pass covers
 * calibrate_rings alone.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "gold_cif.h"
#include "powder/ring_calibration.h"
#include "structure/read_cif.h"
#include "synthetic_rings.h"

namespace {

using namespace orlenta;

constexpr int ring_side_px = 2048;

// A 2k x 2k gold ring pattern, 2 % elliptical, off centre, on a diffuse halo.
Pattern_Image gold_ring_image() {
  test::Ring_Scene scene;
  scene.width_px = scene.height_px = ring_side_px;
  // The image's middle is 1024 on both axes, so the rings' centre lies 20.6 px from it in x and
  // 17.7 px in y.
  scene.centre_x_px = 1003.4;
  scene.centre_y_px = 1041.7;
  scene.ellipticity = 0.02;
  scene.major_axis_deg = 40;
  scene.ring_sigma_px = 2.5;
  scene.beam_sigma_px = 12;
  scene.halo_length_px = 280;
  scene.rings = test::gold_rings(0.0102, 1100, 3000);
  return test::draw_ring_scene(scene);
}

// Centre, ellipse, profile, peaks and indexing against gold.
void BM_RingCalibration2k(benchmark::State& state) {
  const Pattern_Image image = gold_ring_image();
  const Crystal_Structure gold = read_cif_text(test::gold_cif).value();
  const std::vector<Ring_Phase> phases = {
      {gold.name, powder_rings(structure_ring_crystal(gold), 40.0).value()}};
  Ring_Calibration_Options options;
  options.fit.profile.saturation = 65535;
  for (auto _ : state) {
    Result<Ring_Calibration> calibration = calibrate_rings(image, phases, options);
    // A failed or unsure calibration ends the benchmark with an error, so the time of a
    // calibration that gave up early is not reported as a result.
    if (!calibration || !calibration->match.confident) {
      state.SkipWithError("the gold pattern was not calibrated");
      break;
    }
    benchmark::DoNotOptimize(calibration);
  }
}
BENCHMARK(BM_RingCalibration2k)->Unit(benchmark::kMillisecond);

}  // namespace
