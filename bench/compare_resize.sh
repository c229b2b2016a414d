#!/usr/bin/env bash
# Resizing and watermarking through the image converter, beside ImageMagick
# and libvips.
#  1. The fit modes on a 1600 x 1000 photograph (and the shrink-only one on a
#     200 x 150 one) against ImageMagick's geometries: the sizes must agree
#     and the pictures come within 30 dB PSNR of each other.
#  2. A 6000 x 4000 JPEG to 1500 pixels wide, JPEG at quality 90, against
#     `convert -resize 1500x` and `vipsthumbnail -s 1500x`: medians of wall
#     time, CPU time and peak memory of interleaved runs (7 unless asked),
#     the memory also above what each program takes for a 16 x 16 picture.
#  3. That JPEG at its own size with no watermark and with both (the text
#     one shadowed), by turns in one process: medians of the wall and CPU
#     time of the conversions.
#   bench/compare_resize.sh [build folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-7}
tool="$build/bench/bench_ResizeImage"
out=bench/out/resize
mkdir -p "$out"
[ -f "$out/in.jpg" ] || "$tool" generate "$out/in.jpg"
[ -f "$out/photo.jpg" ] || "$tool" generate "$out/photo.jpg" 1600 1000
[ -f "$out/small.jpg" ] || "$tool" generate "$out/small.jpg" 200 150
[ -f "$out/tiny.jpg" ] || "$tool" generate "$out/tiny.jpg" 16 16

echo "1. Beside ImageMagick (PNG outputs):"
side_by_side() {
  local name=$1 source=$2 mode=$3 width=$4 height=$5
  shift 5
  "$tool" resize "$source" "$out/ours-$name.png" "$mode" "$width" "$height" >/dev/null 2>&1
  convert "$source" "$@" "$out/im-$name.png"
  local ours theirs psnr
  ours=$(identify -format "%wx%h" "$out/ours-$name.png")
  theirs=$(identify -format "%wx%h" "$out/im-$name.png")
  psnr=$(compare -metric PSNR "$out/ours-$name.png" "$out/im-$name.png" null: 2>&1 || true)
  printf "  %-9s %-45s ours %-9s ImageMagick %-9s PSNR %s dB\n" "$name" "$*" "$ours" "$theirs" "$psnr"
}
side_by_side fit "$out/photo.jpg" fit 300 300 -resize 300x300
side_by_side fill "$out/photo.jpg" fill 300 300 -resize '300x300^'
side_by_side fillcrop "$out/photo.jpg" fillcrop 300 300 -resize '300x300^' -gravity center -extent 300x300
side_by_side crop "$out/photo.jpg" crop 300 300 -gravity center -crop 300x300+0+0 +repage
side_by_side stretch "$out/photo.jpg" stretch 200 50 -resize '200x50!'
side_by_side shrink "$out/photo.jpg" shrink 300 300 -resize '300x300>'
side_by_side keep "$out/small.jpg" shrink 300 300 -resize '300x300>'

log="$out/runs.txt"
: >"$log"
. bench/measure.sh
resize_all() {
  local suffix=$1 picture=$2
  measure ours$suffix "$tool" resize "$picture" "$out/ours.jpg" width 1500 0
  measure convert$suffix /usr/bin/convert "$picture" -resize 1500x -quality 90 "$out/convert.jpg"
  measure vipsthumbnail$suffix vipsthumbnail "$picture" -s 1500x -o "$PWD/$out/vipsthumbnail.jpg[Q=90]"
}
for run in $(seq "$runs"); do
  resize_all "" "$out/in.jpg"
  resize_all -base "$out/tiny.jpg"
done


decoded=$((6000 * 4000 * 3 / 1024))
echo "2. 6000 x 4000 JPEG to 1500 wide, median of $runs interleaved runs (decoded source $((decoded / 1024)) MiB):"
vips_wall=$(column_median vipsthumbnail 2)
for who in ours convert vipsthumbnail; do
  wall=$(column_median $who 2)
  peak=$(column_median $who 3)
  cpu=$(column_median $who 4)
  base=$(column_median $who-base 3)
  awk -v who="$who" -v w="$wall" -v c="$cpu" -v p="$peak" -v b="$base" -v v="$vips_wall" -v d="$decoded" 'BEGIN {
    printf "  %-13s %6.3f s (%.2f x vipsthumbnail), CPU %6.3f s, peak RSS %6.1f MiB, %6.1f MiB above its start (%.2f x the decoded source)\n",
           who, w, w / v, c, p / 1024, (p - b) / 1024, (p - b) / d }'
done
echo "3. 24 megapixels at their own size, watermarked or not:"
"$tool" watermark-cost "$out/in.jpg" "$out/marked.jpg" "$((runs * 2 + 1))" 2>/dev/null | sed 's/^/  /'
echo "  (every run: $log)"
