#!/usr/bin/env bash
# Side by side: our PDF to plain text export (bench_Jobs ConvertPDFToText,
# one process a run, as a job runs) against pdftotext on the same 500-page
# PDF (made by our own text printing). The runs alternate so that a load on
# the machine falls on both alike; medians of wall time, CPU time (the page
# text processes' included) and peak memory are reported, then the two
# texts' lines and words. pdftotext comes from poppler-utils, installed by
# hand for this only.
#   bench/compare_pdftotext.sh [build] [runs]    (default build, 7)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-7}
out=bench/out/pdftotext
mkdir -p "$out"
pdf="bench/out/report-500.pdf"
[ -f "$pdf" ] || "$build/bench/bench_PDFToText" generate "$pdf" 500 >/dev/null
log="$out/runs.txt"
: >"$log"
. bench/measure.sh

for _ in $(seq "$runs"); do
  rm -rf "$out/ours" && mkdir -p "$out/ours"
  measure ours "$build/bench/bench_Jobs" ConvertPDFToText --source "$pdf" --destination "$out/ours"
  measure pdftotext pdftotext -enc UTF-8 "$pdf" "$out/reference.txt"
done

echo "$(basename "$pdf"), median of $runs interleaved runs:"
for who in ours pdftotext; do
  printf '  %-10s %6.2f s wall, %6.2f s CPU, peak RSS %5.0f MiB\n' "$who" "$(column_median "$who" 2)" \
    "$(column_median "$who" 4)" "$(echo "$(column_median "$who" 3) / 1024" | bc -l)"
done
ours=$(ls "$out"/ours/*.txt)
echo "  lines: ours $(wc -l <"$ours"), pdftotext $(wc -l <"$out/reference.txt");" \
  "words: ours $(wc -w <"$ours"), pdftotext $(wc -w <"$out/reference.txt")"
echo "  (every run: $log)"
