#!/bin/bash
# thumbnailer.sh BUILD_DIR [RUNS]: how long a file manager waits for the preview of a full
# set: the thumbnailer run as its own process (as file managers run it) RUNS times (default
# 21) on a generated set of 4096 tiles, for each size file managers ask for. Prints the
# median, the fastest and the slowest wall time, and the median CPU time (user + system).
set -eu
build=$1
runs=${2:-21}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tnx-thumbnailer-bench-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
"$build/tools/tileset-sample" "$tmp/full.tnx" --tiles 4096 >/dev/null

# The median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "tileset-thumbnailer on 4096 tiles, $runs runs a size (target: well under 100 ms)"
printf '%6s %12s %12s %12s %12s\n' size "median ms" "fastest ms" "slowest ms" "CPU ms"
TIMEFORMAT='%R %U %S'
for size in 128 256 512 1024; do
  : >"$tmp/times"
  for ((i = 0; i < runs; i++)); do
    { time "$build/tools/tileset-thumbnailer" -s "$size" "$tmp/full.tnx" "$tmp/preview.png"; } 2>>"$tmp/times"
  done
  wall=$(awk '{ print $1 * 1000 }' "$tmp/times")
  printf '%6s %12.1f %12.1f %12.1f %12.1f\n' "$size" "$(echo "$wall" | median)" \
    "$(echo "$wall" | sort -n | head -1)" "$(echo "$wall" | sort -n | tail -1)" \
    "$(awk '{ print ($2 + $3) * 1000 }' "$tmp/times" | median)"
done
