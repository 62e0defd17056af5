#!/usr/bin/env bash
# Set up, build and then start Wyvernkiln (./build.sh run), run every test (./build.sh test),
# or make the Debian package (./build.sh package, into $WK_BUILD_DIR/package).
# Installs the Debian packages listed under setup/packages/ that are missing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${WK_BUILD_DIR:-$here/build}
what=${1:-}
jobs=${WK_JOBS:-$(nproc)}
case "$what" in run|test|package) ;; *) echo "usage: ./build.sh run|test|package" >&2; exit 2 ;; esac

missing=()
while read -r pkg; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done < <(cat "$here"/setup/packages/*.txt | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages; run this, then try again:" >&2
    echo "sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$jobs"

if [ "$what" = run ]; then
  exec "$build/wyvernkiln/wyvernkiln" "${@:2}"
fi
if [ "$what" = package ]; then
  exec cpack --config "$build/CPackConfig.cmake" -B "$build/package"
fi
cd "$build"
exec ctest --output-on-failure --parallel "$jobs" --timeout 900
