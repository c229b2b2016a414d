#!/usr/bin/env bash
# Side by side: a 24-megapixel RGB TIFF converted to JPEG at quality 0.9 by
# the image layer (encoded as it is, and brought to premultiplied RGBA first
# as a rendering does), by ImageMagick's `convert -quality 90` and by
# `vips copy` at Q=90. The runs alternate so that a load on the machine falls
# on all alike; medians of wall time and peak memory are reported.
#   bench/compare_image_jpeg.sh [build folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-7}
out=bench/out/image-jpeg
mkdir -p "$out"
input=$out/in.tif
if [ ! -f "$input" ]; then
  "$build/bench/bench_ImageToJPEG" generate "$input"
fi
log="$out/runs.txt"
: >"$log"

measure() {
  local who=$1
  shift
  /usr/bin/time -f "%e %M" -o "$out/$who.time" "$@" >"$out/$who.out" 2>"$out/$who.err"
  awk -v who="$who" '{ print who, $1, $2 }' "$out/$who.time" >>"$log"
}

for run in $(seq "$runs"); do
  measure encode "$build/bench/bench_ImageToJPEG" encode "$input" "$out/encode.jpg"
  measure render "$build/bench/bench_ImageToJPEG" render "$input" "$out/render.jpg"
  measure convert /usr/bin/convert "$input" -quality 90 "$out/convert.jpg"
  measure vips vips copy "$input" "$out/vips.jpg[Q=90]"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_median() { awk -v who="$1" -v col="$2" '$1 == who { print $col }' "$log" | median; }

decoded=$(( $(stat -c %s "$input") / 1024 ))
echo "$(basename "$input") ($((decoded / 1024)) MiB as stored), median of $runs interleaved runs:"
vips_wall=$(column_median vips 2)
for who in encode render convert vips; do
  wall=$(column_median $who 2)
  peak=$(column_median $who 3)
  awk -v who="$who" -v w="$wall" -v p="$peak" -v v="$vips_wall" -v d="$decoded" 'BEGIN {
    printf "  %-8s %6.3f s (%.2f x vips), peak RSS %6.1f MiB (%.2f x the file)\n", who, w, w / v, p / 1024, p / d }'
done
echo "  (every run: $log)"
