#!/usr/bin/env bash
# Damaged copies of PDFs through the PDF pages job (PNG pages, and one
# multi-page TIFF standing where a good one was) and the image extraction,
# its first pages at 72 dpi: each file cut at three places and, three times,
# with 20 bytes changed at random. Each run is bounded in time (5 minutes)
# and watched for memory; every run that crashed (a sanitizer report
# included), hung, took more than 2 GB or left a temporary or unreadable
# file is printed, then the number of runs. Meant for the sanitizer build.
#
#     bench/damaged_pdf_pages.sh [build] [file.pdf ...]
set -uo pipefail
build=${1:-build-sanitize}
shift || true
tool=$(realpath "$build/bench/bench_PDFPages")
out=$(realpath -m bench/out/damaged)
rm -rf "$out"; mkdir -p "$out/copies"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:new_delete_type_mismatch=0"
export LSAN_OPTIONS="suppressions=$(realpath tests/lsan.supp):print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

for pdf in "$@"; do
  name=$(basename "$pdf" .pdf)
  size=$(stat -c %s "$pdf")
  for cut in 3 5 8; do head -c $((size * cut / 10)) "$pdf" > "$out/copies/$name-cut$cut.pdf"; done
  for seed in 1 2 3; do
    python3 - "$pdf" "$out/copies/$name-flip$seed.pdf" "$seed" <<'PY'
import random, sys
data = bytearray(open(sys.argv[1], "rb").read())
random.seed(int(sys.argv[3]))
for _ in range(20):
    data[random.randrange(len(data))] = random.randrange(256)
open(sys.argv[2], "wb").write(data)
PY
  done
done

# A good one-page TIFF, which a failed run must leave as it is.
convert -size 8x8 xc:white "$out/good.tiff"

check() { # label, folder: unreadable or temporary files left
  local label=$1 folder=$2 f
  for f in "$folder"/* "$folder"/.[!.]*; do
    [ -e "$f" ] || continue
    case $(basename "$f") in .*) echo "$label: temporary file left: $f"; continue ;; esac
    identify "$f" > /dev/null 2>&1 || echo "$label: unreadable file left: $f"
  done
}

runs=0
for copy in "$out"/copies/*.pdf; do
  name=$(basename "$copy" .pdf)
  for job in pages tiff extract; do
    folder="$out/run-$name-$job"
    mkdir -p "$folder"
    case $job in
      pages) args=(render "$copy" "$folder" single png 72 1 3) ;;
      tiff) cp "$out/good.tiff" "$folder/$name.tiff"; args=(render "$copy" "$folder" single multitiff 72 1 3) ;;
      extract) args=(extract "$copy" "$folder" png) ;;
    esac
    log="$folder.log"
    timeout 300 /usr/bin/time -f "peak %M KB" "$tool" "${args[@]}" > "$log" 2>&1
    rc=$?
    runs=$((runs + 1))
    peak=$(grep -o "peak [0-9]* KB" "$log" | tail -1 | awk '{print $2}')
    [ $rc -eq 124 ] && echo "$name $job: hung (killed after 5 minutes)"
    [ $rc -gt 1 ] && [ $rc -ne 124 ] && echo "$name $job: ended with $rc: $(grep -m1 -E 'ERROR|runtime error|Assert' "$log")"
    [ -n "$peak" ] && [ "$peak" -gt 2097152 ] && echo "$name $job: $peak KB"
    check "$name $job" "$folder"
  done
done
echo "$runs runs over $(ls "$out"/copies | wc -l) damaged copies"
