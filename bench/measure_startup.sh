#!/usr/bin/env bash
# What the program loads before it has work: the window started on Xvfb
# (xcb) and offscreen and left idle, then its mapped libraries and memory
# read from /proc, the libraries only some inputs need (the browser engine,
# ImageMagick, libvips, Exiv2, Poppler's GLib interface, the OpenGL software
# renderer) looked for by name; and a one-line text job (bench_Jobs): median
# wall and CPU time and peak memory of several runs, and the libraries it
# loaded.
#   bench/measure_startup.sh [build] [runs]    (default build, 7)
# Xvfb is installed by hand for this only (apt-get install xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-7}
out=bench/out/startup
mkdir -p "$out"
# A home of its own: the window reads and writes its settings there.
home=$(mktemp -d)
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"

libraries() { awk '$6 ~ /\.so/ { print $6 }' "/proc/$1/maps" | sort -u; }
kilobytes() { awk -v key="$2" '$1 == key ":" { print $2 }' "/proc/$1/$3"; }

# idle PLATFORM: starts the window on that platform, reads it once idle
# and ends it.
idle() {
  QT_QPA_PLATFORM=$1 "$build/app/scribora" >"$out/window-$1.log" 2>&1 &
  app=$!
  # Idle: the window is up and nothing more is loaded.
  sleep 5
  libraries "$app" >"$out/window-$1-libraries.txt"
  echo "idle window ($1): $(wc -l <"$out/window-$1-libraries.txt") libraries mapped," \
    "resident $(($(kilobytes "$app" VmRSS status) / 1024)) MB," \
    "proportional $(($(kilobytes "$app" Pss smaps_rollup) / 1024)) MB"
  for name in $optional; do
    if grep -q "$name" "$out/window-$1-libraries.txt"; then echo "  $name: MAPPED"; else echo "  $name: not mapped"; fi
  done
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=
}
optional="libQt6WebEngineCore libMagickCore libvips libexiv2 libpoppler-glib libGLX_mesa libEGL_mesa swrast_dri libgallium libLLVM"
idle xcb
idle offscreen

# The one-line job, and the window's start to idle, by turns.
echo "One line of prose." >"$out/one-line.txt"
log="$out/times.txt"
: >"$log"
for _ in $(seq "$runs"); do
  rm -rf "$out/job" && mkdir -p "$out/job"
  QT_QPA_PLATFORM=offscreen /usr/bin/time -a -o "$log" -f "job %e %U %S %M" "$build/bench/bench_Jobs" ConvertDocumentsToPDF \
    --destination "$out/job" "$out/one-line.txt" >/dev/null 2>&1
done
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "one-line text job (bench_Jobs ConvertDocumentsToPDF), median of $runs:" \
  "$(awk '$1 == "job" { print $2 }' "$log" | median) s wall," \
  "$(awk '$1 == "job" { print $3 + $4 }' "$log" | median) s CPU," \
  "peak $(($(awk '$1 == "job" { print $5 }' "$log" | median | cut -d. -f1) / 1024)) MB"
rm -rf "$out/job" && mkdir -p "$out/job"
QT_QPA_PLATFORM=offscreen LD_DEBUG=files "$build/bench/bench_Jobs" ConvertDocumentsToPDF --destination "$out/job" "$out/one-line.txt" \
  2>"$out/job-loads.txt" >/dev/null
loaded=$(grep -o 'file=[^ ]*' "$out/job-loads.txt" | sort -u)
echo "  libraries loaded: $(echo "$loaded" | wc -l)"
for name in $optional; do
  if echo "$loaded" | grep -q "$name"; then echo "  $name: LOADED"; else echo "  $name: not loaded"; fi
done
