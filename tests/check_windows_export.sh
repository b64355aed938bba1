#!/bin/sh
# The Windows programs under wine write the same bytes as the Linux ones: a table of
# tilesets made by the Linux sample tool (and, equal to them, by the Windows one), each
# exported by both exporters in every mode: palette and RGB sheets, to a file and to
# standard output, from standard input, one PNG per tile, a name derived from a name with
# non-ASCII characters, an existing PNG replaced; the importer's new tilesets; and the same
# exit status for the files that cannot be shown; no hidden folder left by Ctrl+C during
# --tiles; console text at code page 437.
#
# usage: check_windows_export.sh LINUX_BUILD WINDOWS_BUILD
set -eu
linux=$(cd "$1/tools" && pwd)
windows=$(cd "$2/tools" && pwd)
work=$(mktemp -d "$(cd "$2" && pwd)/export-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
export WINEPREFIX="${WINEPREFIX:-$(cd "$2" && pwd)/wine}" WINEDEBUG=-all LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work"
# wine's first start leaves services behind that keep its output open: never in a pipe.
wineserver -p >/dev/null 2>&1 || true # already running is fine
wine cmd /c exit >/dev/null 2>&1 </dev/null || true

mkdir "$work/linux" "$work/windows"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# run SIDE PROGRAM ARGS...: the program of SIDE in SIDE's folder; its status in $status.
run() {
  side=$1 program=$2
  shift 2
  set +e
  if [ "$side" = linux ]; then
    (cd "$work/linux" && "$linux/$program" "$@")
  else
    (cd "$work/windows" && wine "$windows/$program.exe" "$@")
  fi
  status=$?
  set -e
}
same() {
  cmp -s "$work/linux/$1" "$work/windows/$1" || fail "$1 differs between Linux and Windows"
}

# The table: name, then the sample tool's options.
while IFS='|' read -r name options; do
  # shellcheck disable=SC2086
  run linux tileset-sample "$name" $options >/dev/null
  # shellcheck disable=SC2086
  run windows tileset-sample "$name" $options >/dev/null
  same "$name"
done <<'TABLE'
ten.tnx|--tiles 10
old.tnx|--tiles 300 --version 1.23 --title Café
full.tnx|--tiles 1024
largest.tnx|--tiles 4096
Château.tnx|--tiles 40
five.tnx|--tiles 5
TABLE
# Cut inside its sections: shown as far as it reads, and reported as damaged.
head -c 20000 "$work/linux/old.tnx" > "$work/linux/cut.tnx"
cp "$work/linux/cut.tnx" "$work/windows/cut.tnx"

for set in ten old full largest cut; do
  for format in palette rgb; do
    flag=
    [ "$format" = rgb ] && flag=--rgb
    out=$set-$format.png
    run linux tileset-export $flag "$set.tnx" "$out" >/dev/null 2>&1
    linux_status=$status
    run windows tileset-export $flag "$set.tnx" "$out" >/dev/null 2>&1
    [ "$status" = "$linux_status" ] || fail "$set $format: status $status on Windows, $linux_status on Linux"
    same "$out"
    # Standard output: the same bytes, no line feed turned into CR LF.
    run linux tileset-export $flag "$set.tnx" - > "$work/linux/$out.stdout" 2>/dev/null
    run windows tileset-export $flag "$set.tnx" - > "$work/windows/$out.stdout" 2>/dev/null
    same "$out.stdout"
    cmp -s "$work/linux/$out" "$work/linux/$out.stdout" || fail "$out: standard output differs from the file"
  done
done

# A tileset on standard input.
for side in linux windows; do
  run "$side" tileset-export - stdin.png < "$work/linux/old.tnx" >/dev/null 2>&1
  [ "$status" = 0 ] || fail "standard input: status $status on $side"
done
same stdin.png
cmp -s "$work/linux/stdin.png" "$work/linux/old-palette.png" || fail "standard input: not the file's sheet"

# One PNG per tile, in both formats.
for format in palette rgb; do
  flag=
  [ "$format" = rgb ] && flag=--rgb
  for side in linux windows; do
    mkdir "$work/$side/tiles-$format"
    run "$side" tileset-export $flag --tiles "tiles-$format" old.tnx >/dev/null
    [ "$status" = 0 ] || fail "--tiles $format: status $status on $side"
  done
  count=$(find "$work/linux/tiles-$format" -name '*.png' | wc -l)
  [ "$count" = 300 ] || fail "--tiles $format: $count tiles written on Linux"
  diff -r "$work/linux/tiles-$format" "$work/windows/tiles-$format" >/dev/null || fail "--tiles $format: the tiles differ"
done

# A name derived from one with non-ASCII characters, written beside it.
for side in linux windows; do
  run "$side" tileset-export Château.tnx >/dev/null
  [ -f "$work/$side/Château.png" ] || fail "Château.png was not written on $side"
done
same Château.png

# An existing PNG is replaced (rename over it fails on Windows unless told to replace).
for side in linux windows; do
  run "$side" tileset-export full.tnx ten-palette.png >/dev/null
  [ "$status" = 0 ] || fail "replacing a PNG: status $status on $side"
done
same ten-palette.png
cmp -s "$work/windows/ten-palette.png" "$work/windows/full-palette.png" || fail "the replaced PNG is not the new sheet"

# Files that cannot be shown end with the same status on both.
for set in five missing; do
  run linux tileset-export "$set.tnx" "$set.png" >/dev/null 2>&1
  linux_status=$status
  run windows tileset-export "$set.tnx" "$set.png" >/dev/null 2>&1
  [ "$status" = "$linux_status" ] || fail "$set: status $status on Windows, $linux_status on Linux"
done

# The importer writes the same new tileset from the same PNGs: the damaged set's sheet put
# into the whole set (every tile changes, the image section is packed anew), tiles by colour
# and by index, and a set replaced in place; tileset-diff ends with the same status.
for side in linux windows; do
  run "$side" tileset-import old.tnx cut-palette.png -o imported.tnx >/dev/null
  [ "$status" = 0 ] || fail "tileset-import of a sheet: status $status on $side"
  run "$side" tileset-import old.tnx --tile 5 tiles-rgb/tile_0100.png --tile 7 tiles-palette/tile_0200.png -o tiles.tnx >/dev/null
  [ "$status" = 0 ] || fail "tileset-import of tiles: status $status on $side"
  cp "$work/$side/old.tnx" "$work/$side/in-place.tnx"
  run "$side" tileset-import --in-place in-place.tnx --tile 3 tiles-rgb/tile_0004.png >/dev/null
  [ "$status" = 0 ] || fail "tileset-import --in-place: status $status on $side"
  run "$side" tileset-diff old.tnx tiles.tnx >/dev/null
  [ "$status" = 1 ] || fail "tileset-diff: status $status on $side"
done
same imported.tnx
same tiles.tnx
same in-place.tnx

# No temporary file is left beside the outputs.
leftovers=$(find "$work/windows" -name '.*' -type f | wc -l)
[ "$leftovers" = 0 ] || fail "$leftovers temporary files left on Windows"

# Ctrl+C in the middle of --tiles leaves no hidden folder of tiles: wine turns SIGINT into
# the console's Ctrl+C. The interrupt comes once the hidden folder holds a few tiles, long
# before the last of 4096.
run windows tileset-sample interrupted.tnx --tiles 4096 >/dev/null
mkdir "$work/windows/interrupted"
(cd "$work/windows" && exec wine "$windows/tileset-export.exe" --tiles interrupted interrupted.tnx >/dev/null 2>&1 </dev/null) &
writer=$!
tries=0
until [ "$(ls -A "$work/windows/interrupted"/.partial-*/ 2>/dev/null | wc -l)" -gt 20 ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 600 ] || break
  sleep 0.1
done
kill -INT "$writer" 2>/dev/null || true
wait "$writer" || true
left=$(ls -A "$work/windows/interrupted")
case $left in
  '') ;;
  tile_*) fail "--tiles ended before the interrupt came" ;;
  *) fail "Ctrl+C during --tiles left $left with $(ls -A "$work/windows/interrupted"/.partial-*/ 2>/dev/null | wc -l) files" ;;
esac

# On a console at code page 437 the text is written as UTF-16 and reads right (the console
# of a terminal of its own, which script gives).
if command -v script >/dev/null 2>&1; then
  exporter=$(winepath -w "$windows/tileset-export.exe" 2>/dev/null)
  (cd "$work/windows" && timeout 120 script -qec "stty cols 300; wine cmd /c \"chcp 437 >nul & $exporter --info Château.tnx\"" /dev/null) \
    >"$work/console" 2>&1 </dev/null || true
  # The console's cursor and erase sequences set aside.
  sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/console" | grep -q 'File: Château.tnx' ||
    fail "--info on a console at code page 437: $(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/console" | head -n 1)"
else
  echo "no script(1): the console text is not checked"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures differences between the Windows and the Linux programs" >&2
  exit 1
fi
echo "The Windows programs wrote the same bytes as the Linux ones"
