# Shared by the comparison scripts (sourced): each run of a program timed
# into a log, and medians of the log's columns. The script sets $out (the
# folder for each run's output) and $log (the log) first.

# measure NAME COMMAND...: runs the command and logs "NAME wall-seconds
# peak-KiB cpu-seconds".
measure() {
  local who=$1
  shift
  /usr/bin/time -f "%e %M %U %S" -o "$out/$who.time" "$@" >"$out/$who.out" 2>"$out/$who.err"
  awk -v who="$who" '{ print who, $1, $2, $3 + $4 }' "$out/$who.time" >>"$log"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# column_median NAME COLUMN: the median of that column over NAME's runs.
column_median() { awk -v who="$1" -v col="$2" '$1 == who { print $col }' "$log" | median; }
