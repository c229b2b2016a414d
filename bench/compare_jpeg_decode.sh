#!/usr/bin/env bash
# Side by side: a 24-megapixel JPEG (written by the image layer from the
# TIFF of compare_image_jpeg.sh) decoded in memory by the engine's codec and
# by `djpeg -pnm`, both writing a PNM file; the runs alternate and the
# medians of wall time and peak memory are reported. The two PNM files must
# be byte for byte the same.
#   bench/compare_jpeg_decode.sh [build folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-7}
out=bench/out/jpeg-decode
mkdir -p "$out"
tiff=bench/out/image-jpeg/in.tif
input=$out/in.jpg
if [ ! -f "$input" ]; then
  mkdir -p "$(dirname "$tiff")"
  [ -f "$tiff" ] || "$build/bench/bench_ImageToJPEG" generate "$tiff"
  "$build/bench/bench_ImageToJPEG" encode "$tiff" "$input"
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
  measure ours "$build/bench/bench_DecodeJPEG" "$input" "$out/ours.pnm"
  measure djpeg djpeg -pnm -outfile "$out/djpeg.pnm" "$input"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_median() { awk -v who="$1" -v col="$2" '$1 == who { print $col }' "$log" | median; }
ours_wall=$(column_median ours 2)
djpeg_wall=$(column_median djpeg 2)
echo "$(basename "$input"), median of $runs interleaved runs:"
for who in ours djpeg; do
  awk -v who="$who" -v w="$(column_median $who 2)" -v p="$(column_median $who 3)" -v d="$djpeg_wall" 'BEGIN {
    printf "  %-6s %6.3f s (%.2f x djpeg), peak RSS %6.1f MiB\n", who, w, w / d, p / 1024 }'
done
if cmp -s "$out/ours.pnm" "$out/djpeg.pnm"; then echo "  samples: identical"; else echo "  samples: DIFFER"; fi
