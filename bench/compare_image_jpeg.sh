#!/usr/bin/env bash
# Side by side: a 24-megapixel RGB TIFF converted to JPEG at quality 0.9 by
# the image layer (encoded as it is, and brought to premultiplied RGBA
# first) and by the image converter's rendering, by ImageMagick's `convert -quality 90` and by
# `vips copy` at Q=90. The runs alternate so that a load on the machine falls
# on all alike; medians of wall time, CPU time (less swayed by other work)
# and peak memory are reported, the memory also above what each program
# takes for itself (measured on a 16 x 16 picture).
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
# A 16 x 16 picture: what each program takes in memory for itself, its
# libraries loaded, before a large picture adds to it.
tiny=$out/tiny.tif
if [ ! -f "$tiny" ]; then
  "$build/bench/bench_ImageToJPEG" generate "$tiny" 16 16
fi
log="$out/runs.txt"
: >"$log"
. bench/measure.sh


# Runs each of the five on the picture given; "$1" names the log's rows.
all_five() {
  local suffix=$1 picture=$2
  measure encode$suffix "$build/bench/bench_ImageToJPEG" encode "$picture" "$out/encode.jpg"
  measure render$suffix "$build/bench/bench_ImageToJPEG" render "$picture" "$out/render.jpg"
  measure converter$suffix "$build/bench/bench_ImageToJPEG" converter "$picture" "$out/converter.jpg"
  measure convert$suffix /usr/bin/convert "$picture" -quality 90 "$out/convert.jpg"
  measure vips$suffix vips copy "$picture" "$out/vips.jpg[Q=90]"
}

for run in $(seq "$runs"); do
  all_five "" "$input"
  all_five -base "$tiny"
done


decoded=$(( $(stat -c %s "$input") / 1024 ))
echo "$(basename "$input") ($((decoded / 1024)) MiB as stored), median of $runs interleaved runs:"
vips_wall=$(column_median vips 2)
vips_cpu=$(column_median vips 4)
for who in encode render converter convert vips; do
  wall=$(column_median $who 2)
  peak=$(column_median $who 3)
  cpu=$(column_median $who 4)
  base=$(column_median $who-base 3)
  awk -v who="$who" -v w="$wall" -v c="$cpu" -v p="$peak" -v b="$base" -v v="$vips_wall" -v vc="$vips_cpu" -v d="$decoded" 'BEGIN {
    printf "  %-9s %6.3f s (%.2f x vips), CPU %6.3f s (%.2f x), peak RSS %6.1f MiB (%.2f x the file), %6.1f MiB above its start (%.2f x)\n",
           who, w, w / v, c, c / vc, p / 1024, p / d, (p - b) / 1024, (p - b) / d }'
done
echo "  (every run: $log)"
