#!/usr/bin/env bash
# Converts a generated 650 MiB two-session image in both layouts and prints the wall
# time against cp of the same image (warm page cache, same file system) and the peak
# resident memory. Figures only; this is not a test.
#   bench/trackweld/run.sh [trackweld program] [work folder]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
trackweld=${1:-$root/build/wyvernkiln/tools/trackweld}
work=${2:-${TMPDIR:-/tmp}/trackweld-bench}
runs=${RUNS:-5}
mkdir -p "$work"
trap 'rm -f "$work"/image.cdi "$work"/copy.cdi "$work"/out.nrg "$work"/make_image "$work"/time.txt' EXIT

g++ -O2 -std=c++20 -I "$root/tests/trackweld" "$here/make_image.cpp" -o "$work/make_image"
"$work/make_image" "$work/image.cdi" 650
cat "$work/image.cdi" > /dev/null

# Best wall time of $runs runs, in seconds (measured in nanoseconds around GNU time,
# whose own clock counts hundredths); the peak resident memory of the last run in KiB.
measure() {
  local best="" rss=0 t start end
  for _ in $(seq "$runs"); do
    rm -f "$work/copy.cdi" "$work/out.nrg"
    start=$(date +%s%N)
    /usr/bin/time -v -o "$work/time.txt" "$@" > /dev/null
    end=$(date +%s%N)
    t=$(awk "BEGIN{print ($end - $start) / 1e9}")
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
  done
  echo "$best $rss"
}

read -r cp_time cp_rss < <(measure cp "$work/image.cdi" "$work/copy.cdi")
printf 'image: %s bytes\n' "$(stat -c %s "$work/image.cdi")"
printf '%-14s %8s %8s %10s\n' "" "wall s" "ratio" "peak RSS"
printf '%-14s %8.3f %8s %7d KiB\n' "cp" "$cp_time" "1.00" "$cp_rss"
for layout in 1 2; do
  name=$([ "$layout" = 1 ] && echo "trackweld DAO" || echo "trackweld TAO")
  read -r t rss < <(measure "$trackweld" "$work/image.cdi" "$layout" "$work/out.nrg")
  printf '%-14s %8.3f %8.2f %7d KiB\n' "$name" "$t" "$(awk "BEGIN{print $t / $cp_time}")" "$rss"
done
