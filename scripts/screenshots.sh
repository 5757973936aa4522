#!/usr/bin/env bash
# Renders the input and output windows of a typical pass to docs/input_window.png and
# docs/output_window.png, and an output window with two spots measured to
# docs/output_window_measured.png, silicon along [1 1 0] with the dynamical intensities on to
# docs/output_window_dynamical.png and its I(t) plot to docs/silicon_110_thickness.png, and the
# Tilt view of the typical pass to docs/tilt_view.png, and a synthetic gold ring pattern calibrated
# to docs/output_window_calibrated.png with its profile plot docs/gold_ring_profile.png,
# headless. Usage: scripts/screenshots.sh [BUILD_DIR]
# (default build/screenshots; an existing build directory is used as configured).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/screenshots}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORLENTA_BUILD_TESTS=OFF \
    -DORLENTA_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target orlenta-screenshots
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$build/bin/orlenta-screenshots" "$root/docs" \
  "$root/docs/silicon.cif"
