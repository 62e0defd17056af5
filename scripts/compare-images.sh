#!/usr/bin/env bash
# Makes the same images with two builds and compares them byte for byte, so that a change
# that should not alter any output can show that it does not:
#   scripts/compare-images.sh OLD_APP_FOLDER NEW_APP_FOLDER [SIZE_MIB]
# Each APP_FOLDER is a build's application folder (build/wyvernkiln). The selfboot folder
# holds a random main binary, a data file of SIZE_MIB (default 8) and a text file; every
# format and layout of `wyvernkiln-cli image` is made, then trackweld and cdirip are run
# on the CDI. Both builds run at the same frozen time (faketime), and the folder is
# complete (the old build's IP.BIN template in it) with its dates set, since the ISO
# builder records the dates of the folder and its files (Rock Ridge keeps their access
# times too: set after today, so that reading the folder, as a job's disc check does,
# leaves them as they are). Exits 1 when any output differs.
set -euo pipefail
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
size=${3:-8}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/game"
head -c 300000 /dev/urandom >"$work/game/1ST_READ.BIN"
head -c "$((size * 1048576))" /dev/urandom >"$work/game/DATA.BIN"
echo "Made by compare-images.sh" >"$work/game/README.TXT"
cp "$old/tools/IP.TMPL" "$work/game/IP.BIN"
touch -m -d '2026-01-01 12:00:00' "$work/game" "$work/game"/*
touch -a -d "$(date -d tomorrow '+%F') 12:00:00" "$work/game" "$work/game"/*

status=0
for format in cdi nrg-dao nrg-tao; do
  for layout in audio-data data-data; do
    ext=${format%%-*}
    # Rock Ridge records each file's change time, which no tool can set and which the
    # job's own preparation moves: a pair made in different seconds differs there alone,
    # so a pair is made up to three times, and only one that differs every time counts.
    same=0
    for attempt in 1 2 3; do
      for side in old new; do
        app=${!side}
        mkdir -p "$work/$side"
        rm -rf "$work/$side/game"
        cp -a "$work/game" "$work/$side/game"
        faketime -f '2026-01-01 12:00:00' "$app/wyvernkiln-cli" image "$work/$side/game" -o "$work/$side/$format-$layout.$ext" \
          --label GAME --format "$format" --layout "$layout" --yes --force >/dev/null 2>&1
      done
      if cmp -s "$work/old/$format-$layout.$ext" "$work/new/$format-$layout.$ext"; then same=1; break; fi
    done
    if [ "$same" = 1 ]; then
      echo "same: $format $layout"
    else
      cmp "$work/old/$format-$layout.$ext" "$work/new/$format-$layout.$ext"
      status=1
    fi
  done
done

for side in old new; do
  app=${!side}
  mkdir -p "$work/$side/rip"
  (cd "$work/$side/rip" && "$app/tools/cdirip" ../cdi-audio-data.cdi . >/dev/null)
  for layout in 1 2; do
    (cd "$work/$side" && "$app/tools/trackweld" cdi-audio-data.cdi "$layout" "tw$layout.nrg" >"tw$layout.txt")
  done
done
for file in tw1.nrg tw2.nrg tw1.txt tw2.txt; do
  if cmp "$work/old/$file" "$work/new/$file"; then echo "same: trackweld $file"; else status=1; fi
done
if diff -r "$work/old/rip" "$work/new/rip" >/dev/null; then echo "same: cdirip tracks"; else echo "cdirip tracks differ"; status=1; fi
exit $status
