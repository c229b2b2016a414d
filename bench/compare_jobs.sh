#!/usr/bin/env bash
# Each of the engine's jobs through bench_Jobs, beside the tool a user would
# pick instead, on the same inputs (made here once):
#   ConvertImageFormat  24-megapixel TIFF to JPEG at quality 90   /usr/bin/convert
#                       a JPEG with Exif and GPS, metadata kept    exiftool of source and outputs
#   ConvertImage        24-megapixel JPEG resized to 1500 wide     /usr/bin/convert -resize 1500x
#   ConvertPDFToImages  100 pages at 150 dpi to PNG, one thread    pdftoppm -r 150 -png
#                       and several
#   ExtractPDFImages    200 pictures of 800 x 600 to PNG           pdfimages -png
#   ConvertImagesToPDF  100 JPEGs of 12 megapixels into one PDF    img2pdf
#   ConvertPDFToText    500 pages of styled text to UTF-8 text     pdftotext
#   ConvertDocumentsToPDF  1 MB of plain text, A4                  soffice --convert-to pdf
# The runs alternate, ours and theirs, so that a load on the machine falls
# on both alike: medians of wall time, CPU time (less swayed by other work)
# and peak memory. Then the cost of the job frame: calls of the jobs whose
# run has nothing to do, many in one process.
#   bench/compare_jobs.sh [build folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
runs=${2:-5}
jobs=$build/bench/bench_Jobs
out=$(realpath -m bench/out/jobs)
mkdir -p "$out/in/jpegs" "$out/o"
cd "$out"
export QT_QPA_PLATFORM=offscreen
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime

# Inputs.
[ -f in/photo.tif ] || "$build/bench/bench_ImageToJPEG" generate in/photo.tif 6000 4000 >/dev/null
[ -f in/photo.jpg ] || "$build/bench/bench_ResizeImage" generate in/photo.jpg 6000 4000 >/dev/null
if [ ! -f in/exif.jpg ]; then
  "$build/bench/bench_ResizeImage" generate in/exif.jpg 1200 800 >/dev/null
  exiftool -q -overwrite_original -Make=Bench -Model="Camera 1" -DateTimeOriginal="2024:05:01 10:00:00" \
    -ExposureTime=1/125 -FNumber=5.6 -ISO=200 -GPSLatitude=48.85 -GPSLatitudeRef=N -GPSLongitude=2.35 \
    -GPSLongitudeRef=E -Artist="Bench" -Copyright="Bench 2024" in/exif.jpg
fi
[ -f in/pages.pdf ] || "$build/bench/bench_PDFPages" generate in/pages.pdf 100 >/dev/null
[ -f in/pictures.pdf ] || "$build/bench/bench_PDFPages" generate-images in/pictures.pdf 200 >/dev/null
[ -f in/text.pdf ] || "$build/bench/bench_PDFToText" generate in/text.pdf 500 >/dev/null
if [ ! -f in/jpegs/p100.jpg ]; then
  "$build/bench/bench_ResizeImage" generate in/twelve.jpg 4000 3000 >/dev/null
  for i in $(seq -w 1 100); do cp in/twelve.jpg "in/jpegs/p$i.jpg"; done
fi
if [ ! -f in/notes.txt ]; then
  for i in $(seq 1 14000); do echo "Line $i: the quick brown fox jumps over the lazy dog, twice over."; done \
    | head -c 1000000 >in/notes.txt
fi

log=$out/runs.txt
: >"$log"
# who, then the command: its wall seconds, peak KiB and CPU seconds.
measure() {
  local who=$1
  shift
  /usr/bin/time -f "%e %M %U %S" -o "$out/$who.time" "$@" >"$out/$who.out" 2>"$out/$who.err" \
    || echo "$who failed: $(tail -1 "$out/$who.err")" >&2
  awk -v who="$who" '{ print who, $1, $2, $3 + $4 }' "$out/$who.time" >>"$log"
}
fresh() { rm -rf "o/$1"; mkdir -p "o/$1"; }

for run in $(seq "$runs"); do
  measure format "$jobs" ConvertImageFormat --source in/photo.tif --destination o/format.jpg --imageType jpg \
    --imageQuality 0.9
  measure format-convert /usr/bin/convert in/photo.tif -quality 90 o/format-convert.jpg
  measure resize "$jobs" ConvertImage --source in/photo.jpg --destination o/resized.jpg --imageType jpg \
    --imageQuality 0.9 --width 1500 --height 0 --keepAspectRatio --allowEnlarging
  measure resize-convert /usr/bin/convert in/photo.jpg -resize 1500x -quality 90 o/resized-convert.jpg
  fresh pages
  measure pages "$jobs" ConvertPDFToImages --source in/pages.pdf --destination o/pages --imageType png \
    --resolution 150
  fresh pages-threads
  measure pages-threads "$jobs" ConvertPDFToImages --source in/pages.pdf --destination o/pages-threads \
    --imageType png --resolution 150 --multithreaded
  fresh pdftoppm
  measure pages-pdftoppm pdftoppm -r 150 -png in/pages.pdf o/pdftoppm/page
  fresh extract
  measure extract "$jobs" ExtractPDFImages --source in/pictures.pdf --destination o/extract --imageType png
  fresh pdfimages
  measure extract-pdfimages pdfimages -png in/pictures.pdf o/pdfimages/img
  measure album "$jobs" ConvertImagesToPDF --destination o/album.pdf --singlePDF in/jpegs/*.jpg
  measure album-img2pdf img2pdf -o o/album-img2pdf.pdf in/jpegs/*.jpg
  fresh text
  measure text "$jobs" ConvertPDFToText --source in/text.pdf --destination o/text
  measure text-pdftotext pdftotext -enc UTF-8 in/text.pdf o/pdftotext.txt
  fresh notes
  measure notes "$jobs" ConvertDocumentsToPDF --destination o/notes in/notes.txt
  fresh soffice
  measure notes-soffice soffice --headless --convert-to pdf --outdir o/soffice in/notes.txt
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_median() { awk -v who="$1" -v col="$2" '$1 == who { print $col }' "$log" | median; }
row() {
  local who=$1 label=$2
  printf '  %-20s %-34s %7.2f s %7.2f s %7.0f MiB\n' "$who" "$label" "$(column_median "$who" 2)" \
    "$(column_median "$who" 4)" "$(echo "$(column_median "$who" 3) / 1024" | bc -l)"
}
echo "median of $runs interleaved runs (wall, CPU, peak memory):"
row format "ConvertImageFormat TIFF to JPEG"
row format-convert "convert -quality 90"
row resize "ConvertImage to 1500 wide"
row resize-convert "convert -resize 1500x"
row pages "ConvertPDFToImages, one thread"
row pages-threads "ConvertPDFToImages, multithreaded"
row pages-pdftoppm "pdftoppm -r 150 -png"
row extract "ExtractPDFImages"
row extract-pdfimages "pdfimages -png"
row album "ConvertImagesToPDF, 100 JPEGs"
row album-img2pdf "img2pdf"
row text "ConvertPDFToText"
row text-pdftotext "pdftotext"
row notes "ConvertDocumentsToPDF, 1 MB text"
row notes-soffice "soffice --convert-to pdf"

echo "outputs:"
identify -format '  format.jpg %wx%h %x dpi, %b; ' o/format.jpg
identify -format 'convert %wx%h %x dpi, %b\n' o/format-convert.jpg
identify -format '  resized.jpg %wx%h, %b; ' o/resized.jpg
identify -format 'convert %wx%h, %b\n' o/resized-convert.jpg
echo "  pages: ours $(ls o/pages | wc -l) files ($(du -sm o/pages | cut -f1) MiB), pdftoppm" \
  "$(ls o/pdftoppm | wc -l) ($(du -sm o/pdftoppm | cut -f1) MiB);" \
  "first page $(identify -format '%wx%h' "$(ls -d o/pages/* | head -1)") and" \
  "$(identify -format '%wx%h' "$(ls -d o/pdftoppm/* | head -1)"), PSNR" \
  "$(compare -metric PSNR "$(ls -d o/pages/* | head -1)" "$(ls -d o/pdftoppm/* | head -1)" null: 2>&1 || true) dB"
echo "  extract: ours $(ls o/extract | wc -l) images ($(du -sm o/extract | cut -f1) MiB), pdfimages" \
  "$(ls o/pdfimages | wc -l) ($(du -sm o/pdfimages | cut -f1) MiB); pixels differing in the first and last:" \
  "$(compare -metric AE o/extract/pictures_Page1_1.png o/pdfimages/img-000.png null: 2>&1 || true)," \
  "$(compare -metric AE o/extract/pictures_Page200_1.png o/pdfimages/img-199.png null: 2>&1 || true)"
echo "  album: ours $(pdfinfo o/album.pdf | awk '/^Pages/ { print $2 }') pages, $(stat -c %s o/album.pdf) bytes;" \
  "img2pdf $(pdfinfo o/album-img2pdf.pdf | awk '/^Pages/ { print $2 }') pages, $(stat -c %s o/album-img2pdf.pdf) bytes"
echo "  text: ours $(wc -l <o/text/text.txt) lines, pdftotext $(wc -l <o/pdftotext.txt) lines;" \
  "words $(wc -w <o/text/text.txt) and $(wc -w <o/pdftotext.txt)"
echo "  notes: ours $(pdfinfo o/notes/notes.pdf | awk '/^Pages/ { print $2 }') pages," \
  "soffice $(pdfinfo o/soffice/notes.pdf | awk '/^Pages/ { print $2 }')"

echo "metadata kept (exiftool, tags of the Exif and GPS groups; the outputs' own resolution and size set apart):"
"$jobs" ConvertImageFormat --source in/exif.jpg --destination o/exif-ours.jpg --imageType jpg --imageQuality 0.9 \
  --keepMetadata
"$jobs" ConvertImageFormat --source in/exif.jpg --destination o/exif-dropped.jpg --imageType jpg --imageQuality 0.9
/usr/bin/convert in/exif.jpg -quality 90 o/exif-convert.jpg
tags() { exiftool -s -s -G1 -EXIF:all -GPS:all "$1" | grep -vE 'ExifImage(Width|Height)|[XY]Resolution|ResolutionUnit|Compression|ThumbnailOffset|ThumbnailLength|ColorSpace|YCbCrPositioning' | sort -u; }
tags in/exif.jpg >o/exif-source.tags
for who in ours dropped convert; do
  tags "o/exif-$who.jpg" >"o/exif-$who.tags"
  echo "  $who: $(wc -l <"o/exif-$who.tags") of $(wc -l <o/exif-source.tags) tags;" \
    "missing: $(comm -23 o/exif-source.tags "o/exif-$who.tags" | cut -d: -f1 | tr -d ' ' | tr '\n' ' ')"
done

echo "the frame: calls whose run has nothing to do, 20000 in one process (median per call):"
frame() {
  local label=$1
  shift
  printf '  %-52s %s\n' "$label" "$("$jobs" "$@" --repeat 20000 2>/dev/null | head -1 | sed 's/.*median \([0-9.]*\) ms.*CPU \([0-9.]*\) ms/\1 ms (CPU \2 ms)/')"
}
fresh frame
frame "ConvertImage, a source that is missing" ConvertImage --source in/missing.png --destination o/frame/x.png
frame "ConvertPDFToImages, a source that is missing" ConvertPDFToImages --source in/missing.pdf --destination o/frame
frame "ConvertImagesToPDF, no image, one PDF each" ConvertImagesToPDF --destination o/frame
frame "ConvertTextDocumentsToPDF, no document, one PDF each" ConvertTextDocumentsToPDF --destination o/frame
frame "ConvertDocumentsToPDF, no document, one PDF each" ConvertDocumentsToPDF --destination o/frame
echo "1000 calls of each job in one process on small inputs (descriptors, temporary files, resident memory and"
echo "what malloc holds, after 10, 505 and 1000 calls):"
[ -f in/small.png ] || /usr/bin/convert -size 64x48 gradient:red-blue in/small.png
[ -f in/small-text.pdf ] || "$build/bench/bench_PDFToText" generate in/small-text.pdf 1 >/dev/null
[ -f in/small-pictures.pdf ] || "$build/bench/bench_PDFPages" generate-images in/small-pictures.pdf 1 >/dev/null
[ -f in/note.txt ] || echo "A short note." >in/note.txt
thousand() {
  fresh thousand
  printf '  %s\n' "$1"
  "$jobs" "$@" --repeat 1000 2>/dev/null | sed 's/^/    /'
}
thousand ConvertImageFormat --source in/small.png --destination o/thousand/small.jpg --imageType jpg
thousand ConvertImage --source in/small.png --destination o/thousand/small.jpg --imageType jpg --width 32 --height 24
thousand ConvertPDFToImages --source in/small-text.pdf --destination o/thousand --imageType png --resolution 72
thousand ExtractPDFImages --source in/small-pictures.pdf --destination o/thousand --imageType png
thousand ConvertImagesToPDF --destination o/thousand/small.pdf --singlePDF in/small.png
thousand ConvertPDFToText --source in/small-text.pdf --destination o/thousand
thousand ConvertTextDocumentsToPDF --destination o/thousand in/note.txt
thousand ConvertDocumentsToPDF --destination o/thousand in/note.txt in/small.png in/small-text.pdf
echo "(the machine may be shared with other work: wall times move with its load, CPU times less)"
