#!/usr/bin/env bash
# Side by side with the reference tools: what the image converter writes.
# - a photograph with Exif, GPS and a resolution (made by convert and
#   exiftool) written in every output type, with orientation 6 and 150 dpi,
#   its metadata kept and not: exiftool and `identify -verbose` read the
#   source beside each output;
# - turns and mirrors against `convert -rotate`, `-flop` and `-flip` on a
#   picture with no symmetry (a rotation of 90 degrees turns
#   counter-clockwise, as `-rotate 270` does; with a flip the picture is
#   turned first, then mirrored): `compare -metric AE` must count 0
#   differing pixels;
# - colour models: transparency in RGB and in gray, CMYK with alpha as JPEG
#   and as TIFF, a palette GIF.
#   bench/compare_image_outputs.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tool=$build/bench/bench_ImageOutputs
convert=/usr/bin/convert
out=bench/out/image-outputs
rm -rf "$out"
mkdir -p "$out"

photo=$out/photo.jpg
$convert -size 64x48 gradient:red-blue -fill white -draw "rectangle 2,2 20,10" -density 72 -units PixelsPerInch "$photo"
exiftool -q -overwrite_original -Make="Lens Maker" -DateTimeOriginal="2021:06:01 12:30:00" \
  -GPSLatitude=48.8583 -GPSLatitudeRef=N -GPSLongitude=2.2944 -GPSLongitudeRef=E \
  -Orientation#=1 -XResolution=72 -YResolution=72 -ResolutionUnit=inches "$photo"

facts() {
  local file=$1
  echo "  exiftool: $(exiftool -s3 -f -p '$Orientation#|$XResolution|$ResolutionUnit|$Compression|$Make|$DateTimeOriginal|$GPSLatitude' "$file" 2>/dev/null | head -1)"
  echo "  identify: $(identify -verbose "$file" 2>/dev/null | awk -F': ' '
    /^  Colorspace:/ { c = $2 } /^  Depth:/ { d = $2 } /^  Alpha:/ { a = $2 } /^  Resolution:/ { r = $2 }
    /^  Units:/ { u = $2 } /^  Type:/ { t = $2 } /^  Geometry:/ { g = $2 }
    END { printf "%s %s, %s, alpha %s, %s %s", g, c, d, (a == "" ? "none" : "yes"), r, u }')"
}

echo "Metadata (exiftool: orientation|x resolution|unit|compression|make|date|GPS latitude; '-' absent):"
echo "source $photo"
facts "$photo"
for keep in keep drop; do
  "$tool" types "$photo" "$out/$keep" "$keep" >/dev/null
  for file in "$out/$keep"/*; do
    echo "$keep $(basename "$file")"
    facts "$file"
  done
done

echo
echo "Turns and mirrors against convert (pixels that differ):"
marks=$out/marks.png
$convert -size 40x30 xc:gray50 -fill red -draw "rectangle 0,0 9,4" -fill blue -draw "rectangle 30,20 39,29" \
  -fill lime -draw "point 5,25" "$marks"
check() {
  local angle=$1 flip=$2 name=$3
  shift 3
  "$tool" render "$marks" "$out/ours-$name.png" 7 0 "$angle" "$flip"
  $convert "$marks" "$@" "$out/convert-$name.png"
  local ae
  ae=$(compare -metric AE "$out/ours-$name.png" "$out/convert-$name.png" null: 2>&1 || true)
  printf "  %-28s against convert %-12s AE %s\n" "rotation $angle, flip $flip" "$*" "$ae"
}
check 90 0 r90 -rotate 270
check -270 0 rm270 -rotate 270
check 270 0 r270 -rotate 90
check -90 0 rm90 -rotate 90
check 180 0 r180 -rotate 180
check 0 1 flop -flop
check 0 2 flip -flip
check 0 3 both -rotate 180
check 90 1 r90flop -rotate 270 -flop
check 270 2 r270flip -rotate 90 -flip

echo
echo "Colour models (identify):"
alpha=$out/alpha.png
$convert -size 32x32 xc:none -fill "rgba(200,40,40,0.5)" -draw "rectangle 0,0 31,15" "PNG32:$alpha"
cmyka=$out/cmyka.tif
$convert -size 32x32 xc:none -fill "rgba(200,40,40,0.5)" -draw "rectangle 0,0 31,15" -colorspace CMYK "$cmyka"
palette=$out/palette.gif
$convert -size 32x32 gradient:red-blue -colors 16 "$palette"
model() {
  local name=$1 source=$2 output=$3 type=$4 mode=$5
  "$tool" render "$source" "$out/$output" "$type" "$mode"
  echo "$name"
  facts "$source" | sed -n 2p | sed 's/identify/source  /'
  facts "$out/$output" | sed -n 2p | sed 's/identify/output  /'
}
model "PNG with transparency, colour mode 1 (RGB)" "$alpha" alpha-rgb.png 7 1
model "PNG with transparency, colour mode 3 (gray)" "$alpha" alpha-gray.png 7 3
model "CMYK with alpha as JPEG" "$cmyka" cmyka.jpg 4 0
model "CMYK with alpha as TIFF" "$cmyka" cmyka.tif.tif 10 0
model "palette GIF, colour mode 0, as PNG" "$palette" palette.png 7 0
model "palette GIF, colour mode 3 (gray), as PNG" "$palette" palette-gray.png 7 3
