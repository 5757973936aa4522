#!/usr/bin/env bash
# Builds orlenta-pattern (Release) at two revisions and compares what it writes for a fixed set
# of cases: the JSON and CSV of each, the messages and exit status of refused values, and the
# PNG and SVG of --output. Prints the files that differ; exit status 1 when any does.
# Usage: scripts/compare-outputs.sh REV_A REV_B   (WORK_DIR, JOBS: where to build, how wide)
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 REV_A REV_B" >&2
  exit 2
fi
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
work=${WORK_DIR:-$(mktemp -d)}
jobs=${JOBS:-4}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

cases=(
  "default|"
  "triclinic|--system triclinic -a 0.5 -b 0.6 -c 0.7 --alpha 80 --beta 95 --gamma 105 --zone 1,0,0"
  "triclinic_high|--system triclinic -a 0.41 -b 0.52 -c 0.63 --alpha 70 --beta 80 --gamma 100 --zone 2,1,3 --order 7"
  "monoclinic_P|--system monoclinic -a 0.5 -b 0.6 -c 0.7 --beta 110 --zone 0,1,0"
  "monoclinic_C|--system monoclinic --lattice C -a 0.5 -b 0.6 -c 0.7 --beta 110 --zone 1,1,0"
  "orthorhombic_B|--system orthorhombic --lattice B -a 0.4 -b 0.5 -c 0.6 --zone 1,0,1"
  "orthorhombic_P|--system orthorhombic -a 0.4 -b 0.5 -c 0.6 --zone 0,0,1"
  "orthorhombic_I|--system orthorhombic --lattice I -a 0.4 -b 0.5 -c 0.6 --zone 1,1,1"
  "orthorhombic_A|--system orthorhombic --lattice A -a 0.4 -b 0.5 -c 0.6 --zone 1,0,0"
  "orthorhombic_F|--system orthorhombic --lattice F -a 0.4 -b 0.5 -c 0.6 --zone 1,1,2 --order 6"
  "orthorhombic_C|--system orthorhombic --lattice C -a 0.4 -b 0.5 -c 0.6 --zone 3,1,0 --deviation 25"
  "square_P|--system square -a 0.4 -c 0.6 --zone 0,0,1"
  "square_I|--system square --lattice I -a 0.4 -c 0.6 --zone 1,1,0 --order 4"
  "trigonal_R|--system trigonal --lattice R -a 0.5 --alpha 70 --zone 1,1,1"
  "trigonal_H|--system trigonal --lattice H -a 0.5 -c 1.3 --zone 0,0,1"
  "trigonal_H4|--system trigonal --lattice H -a 0.5 -c 1.3 --zone-uvtw 2,-1,-1,0 --four-index on"
  "hexagonal|--system hexagonal -a 0.3 -c 0.5 --zone 0,0,1"
  "hexagonal_4|--system hexagonal -a 0.3 -c 0.5 --zone 1,1,0 --four-index on --order 3"
  "hexagonal_hi|--system hexagonal -a 0.32 -c 0.52 --zone 1,0,0 --voltage 300 --camera 0.5"
  "cubic_P|--system cubic -a 0.4 --zone 0,0,1"
  "cubic_I|--system cubic --lattice I -a 0.3 --zone 1,1,1 --order 8"
  "cubic_F|--system cubic --lattice F -a 0.5431 --zone 1,1,0"
  "cubic_F_112|--system cubic --lattice F -a 0.5431 --zone 1,1,2 --voltage 200 --deviation 3"
  "cubic_F_123|--system cubic --lattice F -a 0.5431 --zone 1,2,3 --order 10 --deviation 0"
  "cubic_dev100|--system cubic -a 0.4 --zone 2,1,0 --deviation 100 --order 2"
  "order1|--system cubic -a 0.4 --zone 1,0,0 --order 1"
  "cif|--cif @CIF@"
  "cif_110|--cif @CIF@ --zone 1,1,0"
  "cif_112|--cif @CIF@ --zone 1,1,2 --order 6 --voltage 300"
  "cif_123|--cif @CIF@ --zone 1,2,3 --deviation 20"
  "bad_order|--order 11"
  "bad_deviation|--deviation 101"
  "bad_length|--system cubic -a 0"
  "bad_angle|--alpha 180"
  "flat_cell|--alpha 120 --beta 120 --gamma 120"
  "bad_zone|--zone 0,0,0"
  "bad_voltage|--voltage -1"
  "bad_camera|--camera 0"
  "rhombohedral_90|--system trigonal --lattice R -a 0.5 --alpha 90"
  "long_wavelength|--voltage 1e-12"
)

# Writes the outputs of the tool $1 into the folder $2, with the structure file $3.
write_outputs() {
  local tool=$1 out=$2 cif=$3
  mkdir -p "$out"
  for entry in "${cases[@]}"; do
    local name=${entry%%|*}
    local options
    read -r -a options <<<"${entry#*|}"
    options=("${options[@]//@CIF@/$cif}")
    for format in json csv; do
      local status=0
      "$tool" "${options[@]}" --format "$format" >"$out/$name.$format" \
        2>"$out/$name.$format.err" || status=$?
      echo "$status" >"$out/$name.$format.status"
    done
  done
  for picture in png svg; do
    "$tool" --cif "$cif" --zone 1,1,0 --dpi 100 --output "$out/silicon_110.$picture" >/dev/null
    "$tool" --system hexagonal -a 0.3 -c 0.5 --zone 1,0,0 --four-index on --dpi 100 \
      --output "$out/hexagonal_100.$picture" >/dev/null
  done
}

for side in a b; do
  rev=$([[ $side == a ]] && echo "$1" || echo "$2")
  source_dir="$work/$side/source"
  rm -rf "$source_dir" && mkdir -p "$source_dir"
  git -C "$repo" archive "$rev" | tar -x -C "$source_dir"
  cmake -S "$source_dir" -B "$work/$side/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$work/$side/build" -j "$jobs" --target orlenta-pattern >/dev/null
  # The structure file of the first revision, so that both read the same one.
  rm -rf "$work/$side/out"
  write_outputs "$work/$side/build/bin/orlenta-pattern" "$work/$side/out" \
    "$work/a/source/docs/silicon.cif"
done

if diff -rq "$work/a/out" "$work/b/out"; then
  echo "identical: $(find "$work/a/out" -type f | wc -l) files"
else
  exit 1
fi
