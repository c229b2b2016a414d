#!/usr/bin/env bash
# PDF pages to images and the images of PDF pages, against Poppler's tools.
# 1. A PDF of 100 letter pages (text in three fonts, gradients, transparency,
#    a picture, every fifth page turned; made by bench_PDFPages) rendered at
#    150 dpi to PNG, ours on one thread and on several against pdftoppm, runs
#    interleaved (hyperfine, 3 unless asked): median wall time, then CPU time
#    and peak memory of one run each (/usr/bin/time).
# 2. A PDF of 200 pictures extracted to PNG against pdfimages -png, the same.
# 3. Every PDF given, side by side: each page at 150 dpi as PNG, gray and
#    TIFF against pdftoppm -cropbox -png / -gray / -tiff (sizes, and PSNR of
#    the common area when a side differs by a pixel: pdftoppm rounds sizes
#    up, we to the nearest); then our extraction folder against
#    pdfimages -list (images per page, sizes) and pdfimages -png (AE for the
#    lossless ones).
#
#     bench/compare_pdf_pages.sh [build] [runs] [file.pdf ...]    (runs 0: the comparisons alone)
set -euo pipefail
build=${1:-build}
runs=${2:-3}
shift 2 || true
tool=$(realpath "$build/bench/bench_PDFPages")
out=$(realpath -m bench/out/pdf_pages)
mkdir -p "$out"
cd "$out"
[ -f doc100.pdf ] || "$tool" generate doc100.pdf 100 2>/dev/null
[ -f img200.pdf ] || "$tool" generate-images img200.pdf 200 2>/dev/null

measure() { # label, command...: CPU seconds and peak memory of one run
  local label=$1; shift
  /usr/bin/time -f "$label: %e s wall, %U+%S s CPU, %M KB peak" "$@" 2>&1 >/dev/null | tail -1
}

if [ "$runs" -gt 0 ]; then
echo "== 100 pages at 150 dpi to PNG ($(nproc) processors)"
hyperfine --runs "$runs" --prepare 'rm -rf single threads theirs; mkdir -p theirs' \
  -n ours-single "$tool render doc100.pdf single single png 150" \
  -n ours-threads "$tool render doc100.pdf threads threads png 150" \
  -n pdftoppm "pdftoppm -r 150 -png doc100.pdf theirs/p" 2>&1 | grep -E "Time|±|faster|Benchmark|ours|pdftoppm"
rm -rf single threads theirs; mkdir -p theirs
measure "ours, one thread" "$tool" render doc100.pdf single single png 150
measure "ours, threads" "$tool" render doc100.pdf threads threads png 150
measure "pdftoppm -png" pdftoppm -r 150 -png doc100.pdf theirs/p
measure "pdftoppm, no PNG (PPM)" pdftoppm -r 150 doc100.pdf theirs/q


echo "== 200 pictures (800 x 600, JPEG) extracted to PNG"
hyperfine --runs "$runs" --prepare 'rm -rf ours-img theirs-img; mkdir -p theirs-img' \
  -n ours "$tool extract img200.pdf ours-img png" \
  -n pdfimages "pdfimages -png img200.pdf theirs-img/i" 2>&1 | grep -E "Time|faster|Benchmark|ours|pdfimages"
rm -rf ours-img theirs-img; mkdir -p theirs-img
measure "ours" "$tool" extract img200.pdf ours-img png
measure "pdfimages -png" pdfimages -png img200.pdf theirs-img/i
fi

psnr() { compare -metric PSNR "$1" "$2" null: 2>&1 | awk '{print $1}' || true; }
common_psnr() { # two images whose sizes may differ by a pixel
  local a=$1 b=$2 w h
  w=$(identify -format "%w\n" "$a" "$b" | sort -n | head -1)
  h=$(identify -format "%h\n" "$a" "$b" | sort -n | head -1)
  convert "$a" -crop "${w}x$h+0+0" +repage crop-a.ppm
  convert "$b" -crop "${w}x$h+0+0" +repage crop-b.ppm
  psnr crop-a.ppm crop-b.ppm
}

for pdf in "$@"; do
  name=$(basename "$pdf" .pdf)
  dir="side-$name"
  rm -rf "$dir"; mkdir -p "$dir"
  for kind in png gray tiff; do
    case $kind in png) opt=-png; ext=png ;; gray) opt=-gray; ext=pgm ;; tiff) opt=-tiff; ext=tif ;; esac
    pdftoppm -r 150 -cropbox $opt "$pdf" "$dir/ref-$kind" 2>/dev/null || true
    "$tool" render "$pdf" "$dir/ours-$kind" single "$kind" 150 2>/dev/null || echo "$name $kind: our run failed"
    mapfile -t refs < <(ls "$dir" | grep "^ref-$kind" | sort)
    mapfile -t ours < <(ls "$dir/ours-$kind" 2>/dev/null | sort)
    for i in "${!refs[@]}"; do
      r="$dir/${refs[$i]}"; o="$dir/ours-$kind/${ours[$i]:-missing}"
      [ -f "$o" ] || { echo "$name $kind page $((i + 1)): missing"; continue; }
      rs=$(identify -format "%wx%h" "$r"); os=$(identify -format "%wx%h" "$o")
      if [ "$rs" = "$os" ]; then p=$(psnr "$r" "$o"); else p="$(common_psnr "$r" "$o") (common area)"; fi
      echo "$name $kind page $((i + 1)): pdftoppm $rs ours $os PSNR $p"
    done
  done
  # Extraction: images per page beside pdfimages -list (masks apart there,
  # joined here; inline images and images drawn twice listed as drawn
  # there, once here), and the pixels of lossless images of the same size.
  "$tool" extract "$pdf" "$dir/extracted" png 2>/dev/null || true
  pdfimages -png "$pdf" "$dir/ref-img" 2>/dev/null || true
  pdfimages -list "$pdf" 2>/dev/null | tail -n +3 > "$dir/list" || true
  for page in $(awk '$3 == "image" { print $1 }' "$dir/list" | sort -nu); do
    sizes=$(awk -v p="$page" '$1 == p && $3 == "image" { printf " %sx%s", $4, $5 }' "$dir/list")
    mine=$(ls "$dir/extracted" | grep -c "_Page${page}_" || true)
    mysizes=$(for f in "$dir"/extracted/*_Page"${page}"_*; do [ -f "$f" ] && printf " %s" "$(identify -format "%wx%h" "$f")"; done)
    same=""
    while read -r num w h enc; do
      ref=$(printf "%s/ref-img-%03d.png" "$dir" "$num")
      for f in "$dir"/extracted/*_Page"${page}"_*; do
        [ -f "$f" ] && [ "$(identify -format "%wx%h" "$f")" = "${w}x$h" ] || continue
        same="$same #$num AE $(compare -metric AE "$ref" "$f" null: 2>&1 || true)"
        break
      done
    done < <(awk -v p="$page" '$1 == p && $3 == "image" && $9 != "jpeg" && $9 != "jpx" { print $2, $4, $5, $9 }' "$dir/list")
    echo "$name extraction page $page: pdfimages$sizes | ours $mine:$mysizes |$same"
  done
done
