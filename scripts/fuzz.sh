#!/usr/bin/env bash
# Builds one fuzz target (tests/fuzz/NAME) with clang, libFuzzer, ASan and UBSan, checks
# that its committed seeds are what its generator writes today, and runs it for SECONDS
# on the seeds and a working corpus. Extra arguments go to libFuzzer (-jobs=N, -runs=N).
#   scripts/fuzz.sh NAME SECONDS [libFuzzer options]
# WK_FUZZ_BUILD picks the build folder (default build/fuzz). New inputs and crashes go
# to its NAME/corpus and NAME/artifacts; the committed seeds are only read.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh NAME SECONDS [libFuzzer options]" >&2
  exit 2
fi
name=$1
seconds=$2
shift 2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target="$root/tests/fuzz/$name"
[ -f "$target/fuzz.cpp" ] || { echo "fuzz.sh: no fuzz target '$name' in tests/fuzz" >&2; exit 2; }
build=${WK_FUZZ_BUILD:-$root/build/fuzz}
mkdir -p "$build"

# Several runs may start at once (ctest runs the targets in parallel): one builds at a time.
(
  flock 9
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root/tests/fuzz/libfuzzer" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=/usr/bin/clang++-14 \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$build" --target "fuzz_$name" "seeds_$name" >/dev/null
) 9>"$build/.lock"

work="$build/$name"
rm -rf "$work/seeds"
mkdir -p "$work/seeds" "$work/corpus" "$work/artifacts"
"$build/seeds_$name" "$work/seeds"
diff -r "$work/seeds" "$target/seeds" >/dev/null ||
  { echo "fuzz.sh: the seeds of $name differ from its generator; rerun $build/seeds_$name into $target/seeds" >&2; exit 1; }

options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
         -artifact_prefix="$work/artifacts/")
[ -f "$target/options" ] && while read -r line; do [ -n "$line" ] && options+=("$line"); done <"$target/options"
[ -f "$target/dict" ] && options+=(-dict="$target/dict")
cd "$work"
exec "$build/fuzz_$name" "${options[@]}" "$@" "$work/corpus" "$target/seeds"
