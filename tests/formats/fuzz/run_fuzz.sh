#!/usr/bin/env bash
# Builds the readers' fuzz target with clang and runs it on the committed seed corpus.
#   run_fuzz.sh <build folder> [seconds]      (default 60)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$1
seconds=${2:-60}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=/usr/bin/clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" >/dev/null
# The committed seeds must be what the generator writes today.
rm -rf "$build/seeds"
"$build/make_reader_seeds" "$build/seeds"
diff -r "$build/seeds" "$here/seeds" >/dev/null || { echo "seeds differ from make_seeds; rerun it into $here/seeds" >&2; exit 1; }
# New inputs go to a working corpus; the committed seeds are only read.
mkdir -p "$build/corpus" "$build/artifacts"
exec "$build/fuzz_readers" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$build/corpus" "$here/seeds"
