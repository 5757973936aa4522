#!/usr/bin/env bash
# Builds the Debian package of a Release build and unpacks it into a scratch root, checking
# that the programs, the desktop entry and the icon are inside and that the programs start.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/run}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/orlenta_*.deb | head -n 1)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch"
for f in usr/bin/orlenta usr/bin/orlenta-pattern usr/share/applications/orlenta.desktop \
         usr/share/icons/hicolor/scalable/apps/orlenta.svg; do
  [ -e "$scratch/$f" ] || { echo "missing in $deb: $f" >&2; exit 1; }
done
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
QT_QPA_PLATFORM=offscreen "$scratch/usr/bin/orlenta-pattern" --system cubic --lattice F --a 0.4 \
  --zone 0,0,1 >/dev/null
echo "$deb is complete"
