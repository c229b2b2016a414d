#!/usr/bin/env bash
# A long agreement (some 180 pages: headings kept with their text, justified
# clauses, schedules wider than the page, header and footer) printed by our
# engine and by LibreOffice, as a DOCX and as the Word 97 file LibreOffice
# saves of it, one process per file, runs interleaved: the median wall and
# CPU time of each, and the page counts.
# LibreOffice (libreoffice-writer-nogui) is installed by hand for this only.
#   bench/compare_long_documents.sh [build folder] [runs] [articles]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
articles=${3:-55}
out=bench/out/long
mkdir -p "$out"
# A profile of its own, so that another LibreOffice on the machine does not
# take the conversions over.
profile="file://$PWD/$out/lo-profile"

# One run: "<seconds> <user+system seconds>" of the command, its output thrown away.
measure() {
  /usr/bin/time -f "%e %U %S" -o "$out/time.txt" "$@" >/dev/null 2>&1 || echo "failed: $*" >&2
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$out/time.txt"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

"$build/bench/bench_LongDocuments" generate "$out/agreement.docx" "$articles" >/dev/null 2>&1
soffice -env:UserInstallation="$profile" --headless --convert-to doc --outdir "$out" "$out/agreement.docx" \
  >/dev/null 2>&1
printf "%-8s %10s %10s %10s %10s %7s %7s\n" file "ours s" "ours cpu" "LO s" "LO cpu" "ours p" "LO p"
for format in docx doc; do
  doc="$out/agreement.$format"
  # LibreOffice's first start in a fresh profile is not timed.
  soffice -env:UserInstallation="$profile" --headless --convert-to pdf --outdir "$out/lo" "$doc" >/dev/null 2>&1
  : >"$out/ours.txt"
  : >"$out/lo.txt"
  for run in $(seq "$runs"); do
    measure "$build/bench/bench_LongDocuments" print "$doc" "$out/ours-$format.pdf" >>"$out/ours.txt"
    measure soffice -env:UserInstallation="$profile" --headless --convert-to pdf --outdir "$out/lo" "$doc" \
      >>"$out/lo.txt"
  done
  printf "%-8s %10s %10s %10s %10s %7s %7s\n" "$format" \
    "$(cut -d' ' -f1 "$out/ours.txt" | median)" "$(cut -d' ' -f2 "$out/ours.txt" | median)" \
    "$(cut -d' ' -f1 "$out/lo.txt" | median)" "$(cut -d' ' -f2 "$out/lo.txt" | median)" \
    "$(qpdf --show-npages "$out/ours-$format.pdf")" "$(qpdf --show-npages "$out/lo/agreement.pdf")"
done
