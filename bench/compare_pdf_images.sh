#!/usr/bin/env bash
# The images of PDF pages decoded by the image decoding against pdfimages:
# a scanned document of 200 pages (A4 at 300 dpi, CCITT Group 4, as
# scanners write them) decoded whole and written as PNG by both, runs
# interleaved: median wall time (hyperfine) and peak memory (/usr/bin/time),
# with our empty run's memory beside it. Then every PDF given is compared
# image by image: pdfimages -list beside our listing, and pdfimages -png
# beside our PNG (compare -metric AE and PSNR).
#
#     bench/compare_pdf_images.sh [build] [runs] [file.pdf ...]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
shift 2 || true
tool=$(realpath "$build/bench/bench_ImageXObjects")
out=$(realpath -m bench/out/pdf_images)
mkdir -p "$out"
cd "$out"

if [ ! -f scanned.pdf ]; then
  for i in 1 2 3 4; do
    text=$(for l in $(seq 1 70); do echo "Line $l of page $i: the quick brown fox jumps over the lazy dog 0123456789"; done)
    convert -size 2480x3508 xc:white -font DejaVu-Sans -pointsize 28 -fill black -annotate +150+$((200 + i * 40)) \
      "$text" -monochrome -compress Group4 "page$i.tif"
  done
  pages=()
  for n in $(seq 1 50); do pages+=(page1.tif page2.tif page3.tif page4.tif); done
  img2pdf "${pages[@]}" -o scanned.pdf
  # The same road for one image of 16 x 16 pixels: the memory of a run
  # beside which the images' own is measured.
  convert -size 16x16 xc:white -monochrome -compress Group4 tiny.tif
  img2pdf tiny.tif -o tiny.pdf
fi

# Ours decodes into 8-bit gray bitmaps and writes them through the image
# layer's PNG encoder; pdfimages writes 1-bit PNG.
echo "== 200 scanned pages (2480 x 3508, 1 bit, Group 4): decoded; decoded and written as PNG"
hyperfine --runs "$runs" --prepare 'rm -rf ours theirs; mkdir -p theirs' \
  "$tool scanned.pdf" "$tool scanned.pdf ours" "pdfimages -png scanned.pdf theirs/img" 2>&1 \
  | grep -E "Time|faster|Benchmark"
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
rm -rf ours theirs; mkdir -p theirs
echo "peak KB: ours decoding $(peak "$tool" scanned.pdf), and writing $(peak "$tool" scanned.pdf ours)," \
  "ours on one 16 x 16 image $(peak "$tool" tiny.pdf), pdfimages $(peak pdfimages -png scanned.pdf theirs/img)"
echo "largest image: 2480 x 3508 = 8.7 MB at 8 bits per pixel (1.1 MB at 1 bit)"

for pdf in "$@"; do
  name=$(basename "$pdf" .pdf)
  rm -rf "ref-$name" "ours-$name"; mkdir -p "ref-$name"
  pdfimages -png "$pdf" "ref-$name/img" 2>/dev/null || true
  "$tool" "$pdf" "ours-$name" > "ours-$name.list" 2>/dev/null || true
  pdfimages -list "$pdf" 2>/dev/null | tail -n +3 | while read -r page num type w h colour comp bpc enc interp obj rest; do
    [ "$obj" = "[inline]" ] && continue
    suffix=""; [ "$type" = mask ] && suffix=-mask; [ "$type" = smask ] && suffix=-smask
    ref=$(printf "ref-%s/img-%03d.png" "$name" "$num")
    ours="ours-$name/obj-$obj$suffix.png"; [ -f "$ours" ] || ours="ours-$name/obj-$obj$suffix.tif"
    mine=$(awk -v o="$obj$suffix" '$3 == o { print $4 "x" $5, $6, "c" $7, "b" $8, $9; exit }' "ours-$name.list")
    if [ ! -f "$ours" ]; then echo "$name #$num $enc: not decoded"; continue; fi
    ae=$(compare -metric AE "$ref" "$ours" null: 2>&1 || true)
    psnr=$(compare -metric PSNR "$ref" "$ours" null: 2>&1 || true)
    echo "$name #$num $type | pdfimages ${w}x$h $colour c$comp b$bpc $enc | ours $mine | AE $ae PSNR $psnr"
  done
done
