#!/usr/bin/env bash
# Side by side on real prose: our plain-text printing against the CUPS filter
# texttopdf and enscript piped into ghostscript's ps2pdf, on the licence texts
# and copyright files of this machine (any script, non-ASCII included) cut to
# 1, 10 and 16 MiB, A4 with 72-point margins. Runs are interleaved (ours,
# texttopdf, enscript | ps2pdf, then again) so that a busy machine slows all
# alike; medians of wall time, CPU time and peak memory are reported, and our
# memory per MiB of text beyond what a one-line file takes.
#   bench/compare_text_prose.sh [runs] [build]    (default 5, build)
# The references are installed by hand for this only:
#   apt-get install cups-filters enscript ghostscript poppler-utils time
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
bench=${2:-build}/bench/bench_TextToPDF
out=bench/out/prose
rm -rf "$out/times"
mkdir -p "$out/ours" "$out/texttopdf" "$out/enscript" "$out/times"

# The prose: every licence text and copyright file, in a fixed order, as
# often as it takes; cut at the end of a line.
prose() {
  local bytes=$1 file=$2 all="$out/all-prose.txt"
  if [ ! -s "$all" ]; then
    local sources=(/usr/share/common-licenses/*)
    mapfile -t -O "${#sources[@]}" sources < <(ls /usr/share/doc/*/copyright 2>/dev/null | LC_ALL=C sort)
    cat "${sources[@]}" > "$all" 2>/dev/null || true
  fi
  local copies=$((bytes / $(stat -c %s "$all") + 1))
  # Without the last line, which the cut may have cut in two.
  for ((i = 0; i < copies; ++i)); do cat "$all"; done | head -c "$bytes" | LC_ALL=C sed '$d' > "$file" || true
}
sizes=(1 10 16)
for mib in "${sizes[@]}"; do
  [ -s "$out/prose-${mib}MiB.txt" ] || prose $((mib << 20)) "$out/prose-${mib}MiB.txt"
done
echo "One line of prose." > "$out/one-line.txt"

# texttopdf takes its paper from a PPD; without one it prints on Letter.
ppd="$out/texttopdf/a4.ppd"
cat > "$ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "A4.PPD"
*Manufacturer: "Bench"
*Product: "(Bench)"
*ModelName: "Bench A4"
*ShortNickName: "Bench A4"
*NickName: "Bench A4"
*OpenUI *PageSize/Media Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
PPD

# measure LABEL COMMAND...: appends "wall-seconds cpu-seconds peak-KB" of one run.
measure() {
  local label=$1
  shift
  if ! /usr/bin/time -o "$out/times/last" -f "%e %U %S %M" "$@" >/dev/null 2>&1; then
    echo "$label: FAILED" >&2
    return
  fi
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$out/times/last" >> "$out/times/$label"
}

texttopdf() {
  PPD="$ppd" /usr/lib/cups/filter/texttopdf 1 bench bench 1 \
    "page-left=72 page-right=72 page-top=72 page-bottom=72" "$1" > "$2" 2>/dev/null
}
enscript_ps2pdf() {
  enscript -q -B -M A4 --margins=72:72:72:72 -o - "$1" | ps2pdf -sPAPERSIZE=a4 - "$2"
}
export -f texttopdf enscript_ps2pdf
export ppd

for ((run = 1; run <= runs; ++run)); do
  echo "run $run of $runs" >&2
  measure ours-one-line "$bench" convert "$out/one-line.txt" "$out/ours/one-line.pdf"
  for mib in "${sizes[@]}"; do
    name=prose-${mib}MiB
    measure "ours-$name" "$bench" convert "$out/$name.txt" "$out/ours/$name.pdf"
    measure "texttopdf-$name" bash -c 'texttopdf "$0" "$1"' "$out/$name.txt" "$out/texttopdf/$name.pdf"
    measure "enscript-$name" bash -c 'enscript_ps2pdf "$0" "$1"' "$out/$name.txt" "$out/enscript/$name.pdf"
  done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_median() { cut -d' ' -f"$2" "$out/times/$1" | median; }
pages() { [ -f "$1" ] && pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ { print $2 }' || echo "-"; }
output_mb() { [ -f "$1" ] && stat -c %s "$1" | awk '{ printf "%.2f", $1 / 1048576 }' || echo "-"; }

printf "%-28s %8s %8s %8s %7s %9s\n" "input and tool" "wall s" "CPU s" "peak MB" "pages" "output MB"
row() {
  local label=$1 pdf=$2
  [ -s "$out/times/$label" ] || { printf "%-28s %8s\n" "$label" "failed"; return; }
  printf "%-28s %8s %8s %8.0f %7s %9s\n" "$label" "$(column_median "$label" 1)" "$(column_median "$label" 2)" \
    "$(column_median "$label" 3 | awk '{ print $1 / 1024 }')" "$(pages "$pdf")" "$(output_mb "$pdf")"
}
row ours-one-line "$out/ours/one-line.pdf"
for mib in "${sizes[@]}"; do
  name=prose-${mib}MiB
  row "ours-$name" "$out/ours/$name.pdf"
  row "texttopdf-$name" "$out/texttopdf/$name.pdf"
  row "enscript-$name" "$out/enscript/$name.pdf"
done
base=$(column_median ours-one-line 3)
for mib in "${sizes[@]}"; do
  peak=$(column_median "ours-prose-${mib}MiB" 3)
  awk -v p="$peak" -v b="$base" -v m="$mib" 'BEGIN { printf "ours, %2d MiB: %.1f MB per MiB of text beyond a one-line file\n", m, (p - b) / 1024 / m }'
done
