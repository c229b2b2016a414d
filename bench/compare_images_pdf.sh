#!/usr/bin/env bash
# Side by side: 12-megapixel JPEGs into one PDF, each page at its picture's
# size, by the images job (bench_ImagesToPDF), by img2pdf and by
# ImageMagick's `convert`: 100 pictures for the first two, 10 for all three
# (convert decodes every picture and keeps them all). Then one of the
# pictures encoded as WebP at quality 80 by the WebP encoder and by `cwebp
# -q 80`, with the files' sizes and their PSNR against the picture. The runs
# alternate so that a load on the machine falls on all alike; medians of
# wall time, CPU time (less swayed by other work) and peak memory are
# reported.
#
# Debian's ImageMagick policy forbids writing PDF; convert runs in a mount
# namespace of its own in which the policy file is a copy without that rule
# and with room for the pictures (root only; nothing changes for others).
#   bench/compare_images_pdf.sh [build folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
out=bench/out/images-pdf
mkdir -p "$out/jpegs"
if [ ! -f "$out/photo.jpg" ]; then
  "$build/bench/bench_ImageToJPEG" generate "$out/photo.tif" 4000 3000
  vips copy "$out/photo.tif" "$out/photo.jpg[Q=90]"
fi
for i in $(seq -w 1 100); do
  [ -f "$out/jpegs/p$i.jpg" ] || cp "$out/photo.jpg" "$out/jpegs/p$i.jpg"
done
hundred=("$out"/jpegs/p*.jpg)
ten=("${hundred[@]:0:10}")
policy=$out/policy.xml
sed -e '/rights="none" pattern="PDF"/d' -e 's/name="memory" value="[^"]*"/name="memory" value="4GiB"/' \
  -e 's/name="map" value="[^"]*"/name="map" value="4GiB"/' -e 's/name="disk" value="[^"]*"/name="disk" value="16GiB"/' \
  -e 's/name="area" value="[^"]*"/name="area" value="1GP"/' /etc/ImageMagick-6/policy.xml >"$policy"

log="$out/runs.txt"
: >"$log"
measure() {
  local who=$1
  shift
  /usr/bin/time -f "%e %M %U %S" -o "$out/$who.time" "$@" >"$out/$who.out" 2>"$out/$who.err"
  awk -v who="$who" '{ print who, $1, $2, $3 + $4 }' "$out/$who.time" >>"$log"
}

for run in $(seq "$runs"); do
  measure ours-100 "$build/bench/bench_ImagesToPDF" merge "$out/ours-100.pdf" "${hundred[@]}"
  measure img2pdf-100 img2pdf -o "$out/img2pdf-100.pdf" "${hundred[@]}"
  measure ours-10 "$build/bench/bench_ImagesToPDF" merge "$out/ours-10.pdf" "${ten[@]}"
  measure img2pdf-10 img2pdf -o "$out/img2pdf-10.pdf" "${ten[@]}"
  measure convert-10 unshare -m sh -c 'mount --bind "$0" /etc/ImageMagick-6/policy.xml && exec /usr/bin/convert "$@"' \
    "$policy" "${ten[@]}" "$out/convert-10.pdf"
  measure ours-webp "$build/bench/bench_ImagesToPDF" webp "$out/photo.jpg" "$out/ours.webp" 80
  measure cwebp cwebp -quiet -q 80 "$out/photo.jpg" -o "$out/cwebp.webp"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_median() { awk -v who="$1" -v col="$2" '$1 == who { print $col }' "$log" | median; }

echo "median of $runs interleaved runs (wall seconds, CPU seconds, peak MiB, output MiB):"
for who in ours-100 img2pdf-100 ours-10 img2pdf-10 convert-10; do
  printf '  %-12s %7.2f s %7.2f s %7.0f MiB %7.1f MiB\n' "$who" "$(column_median $who 2)" "$(column_median $who 4)" \
    "$(echo "$(column_median $who 3) / 1024" | bc -l)" "$(echo "$(stat -c %s "$out/$who.pdf") / 1048576" | bc -l)"
done
psnr() {
  dwebp -quiet "$1" -o "$out/decoded.png"
  compare -metric PSNR "$out/photo.jpg" "$out/decoded.png" null: 2>&1 || true
}
for who in ours-webp cwebp; do
  file=$out/${who%-webp}.webp
  printf '  %-12s %7.2f s %7.2f s %7.0f MiB %7d bytes, PSNR %s dB\n' "$who" "$(column_median $who 2)" \
    "$(column_median $who 4)" \
    "$(echo "$(column_median $who 3) / 1024" | bc -l)" "$(stat -c %s "$file")" "$(psnr "$file")"
done
