#!/usr/bin/env bash
# Converts a generated 650 MiB two-session image in both layouts and prints the wall
# time against `cp --sparse=never` of the same image (warm page cache, same file system,
# each run writing a new file) and the peak resident memory. The three programs take
# turns, $RUNS times (default 9); the figures are the medians. Figures only; this is not
# a test.
#   bench/trackweld/run.sh [trackweld program] [work folder]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
trackweld=${1:-$root/build/wyvernkiln/tools/trackweld}
work=${2:-${TMPDIR:-/tmp}/trackweld-bench}
runs=${RUNS:-9}
mkdir -p "$work"
trap 'rm -f "$work"/image.cdi "$work"/copy.cdi "$work"/out.nrg "$work"/make_image "$work"/time.txt' EXIT

g++ -O2 -std=c++20 -I "$root/tests/trackweld" "$here/make_image.cpp" -o "$work/make_image"
"$work/make_image" "$work/image.cdi" 650
cat "$work/image.cdi" > /dev/null

# One run: its wall time in seconds (measured in nanoseconds around GNU time, whose own
# clock counts hundredths) and its peak resident memory in KiB, started with no dirty
# pages of an earlier run waiting to be written.
once() {
  local start end
  rm -f "$work/copy.cdi" "$work/out.nrg"
  sync
  start=$(date +%s%N)
  /usr/bin/time -v -o "$work/time.txt" "$@" > /dev/null
  end=$(date +%s%N)
  echo "$(awk "BEGIN{print ($end - $start) / 1e9}") $(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")"
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }

cp_t=() dao_t=() tao_t=() cp_rss=0 dao_rss=0 tao_rss=0
for _ in $(seq "$runs"); do
  read -r t rss < <(once cp --sparse=never "$work/image.cdi" "$work/copy.cdi"); cp_t+=("$t"); cp_rss=$rss
  read -r t rss < <(once "$trackweld" "$work/image.cdi" 1 "$work/out.nrg"); dao_t+=("$t"); dao_rss=$rss
  read -r t rss < <(once "$trackweld" "$work/image.cdi" 2 "$work/out.nrg"); tao_t+=("$t"); tao_rss=$rss
done
cp_m=$(median "${cp_t[@]}")
printf 'image: %s bytes; medians of %d alternating runs\n' "$(stat -c %s "$work/image.cdi")" "$runs"
printf '%-14s %8s %8s %10s\n' "" "wall s" "ratio" "peak RSS"
printf '%-14s %8.3f %8s %7d KiB\n' "cp" "$cp_m" "1.00" "$cp_rss"
for row in "trackweld DAO:dao" "trackweld TAO:tao"; do
  name=${row%%:*}
  eval "times=(\"\${${row##*:}_t[@]}\")"; eval "rss=\$${row##*:}_rss"
  m=$(median "${times[@]}")
  printf '%-14s %8.3f %8.2f %7d KiB\n' "$name" "$m" "$(awk "BEGIN{print $m / $cp_m}")" "$rss"
done
printf 'runs (s): cp %s | DAO %s | TAO %s\n' "${cp_t[*]}" "${dao_t[*]}" "${tao_t[*]}"
