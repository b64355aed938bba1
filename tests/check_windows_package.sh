#!/bin/sh
# The Windows programs as Windows users expect them, under wine: the tools expand wildcards
# typed in cmd, but not quoted ones; the zip is named with the version and its README has
# CRLF line ends; each program it ships carries the icons, the version information and the
# one manifest (per-monitor DPI awareness v2, the common controls' current look, UTF-8); the
# viewer's switches make and remove the per-user file association.
#
# usage: check_windows_package.sh BUILD_FOLDER SOURCE_FOLDER PROBE
set -eu
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
probe=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
work=$(mktemp -d "$build/package-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
export WINEPREFIX="${WINEPREFIX:-$build/wine}" WINEDEBUG=-all LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work"
# wine's first start leaves services behind that keep its output open: never in a pipe.
wineserver -p >/dev/null 2>&1 || true # already running is fine
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# answer FILE: a program's output without the carriage returns.
answer() { tr -d '\r' <"$1"; }

# Wildcards as cmd hands them over: the tool expands them in the last part of a path; a quoted
# one stays as it is, and so does one that matches nothing (told as a file that cannot be
# opened).
mkdir -p "$work/cmd/sets" "$work/cmd/all" "$work/cmd/one" "$work/cmd/quoted" "$work/cmd/none"
cp "$build/tools/tileset-export.exe" "$build/tools/tileset-sample.exe" "$work/cmd/"
(cd "$work/cmd/sets" && for name in a.tnx b.tnx Château.tnx; do
  wine ../tileset-sample.exe "$name" --tiles 20 >/dev/null 2>&1 </dev/null; done)
# in_cmd LINE: the line run by cmd in the folder cmd; its status in $status.
in_cmd() {
  set +e
  (cd "$work/cmd" && wine cmd /c "$1" >"$work/out" 2>&1 </dev/null)
  status=$?
  set -e
}
pngs() { (cd "$work/cmd/$1" 2>/dev/null && ls -- *.png 2>/dev/null | tr '\n' ' '); }
in_cmd 'tileset-export.exe --output-dir all sets\*.tnx'
[ "$status" = 0 ] && [ "$(pngs all)" = "Château.png a.png b.png " ] ||
  fail "sets\\*.tnx: status $status, wrote $(pngs all), said $(answer "$work/out")"
in_cmd 'cd sets && ..\tileset-export.exe --output-dir ..\one ?.tnx'
[ "$status" = 0 ] && [ "$(pngs one)" = "a.png b.png " ] || fail "?.tnx: status $status, wrote $(pngs one)"
in_cmd 'tileset-export.exe --output-dir quoted "sets\*.tnx"'
[ "$status" != 0 ] && [ -z "$(pngs quoted)" ] || fail "a quoted \"sets\\*.tnx\" was expanded (status $status)"
grep -qF 'sets\*.tnx' "$work/out" || fail "the quoted wildcard is not named in the error: $(answer "$work/out")"
in_cmd 'tileset-export.exe --output-dir none sets\*.none'
[ "$status" != 0 ] && grep -qF 'sets\*.none' "$work/out" ||
  fail "a wildcard that matches nothing: status $status, said $(answer "$work/out")"

# The zip, named with the version; its README with CRLF line ends, telling "Open with" and
# that the programs are unsigned. Unpacked with cmake, which the build has anyway.
sh "$source/cmake/windows-package.sh" "$build" "$source" "$work/zip" >/dev/null
zip="$work/zip/TarnixTileSetViewer-$version-windows.zip"
if [ -f "$zip" ]; then
  mkdir "$work/unpacked"
  (cd "$work/unpacked" && cmake -E tar xf "$zip")
  readme="$work/unpacked/TarnixTileSetViewer-$version-windows/README-Windows.txt"
  lines=$(tr -cd '\n' <"$readme" | wc -c)
  crlf=$(grep -c "$(printf '\r')\$" "$readme" || true)
  [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || fail "README-Windows.txt: $crlf of its $lines lines end in CRLF"
  for text in '"Open with"' 'not signed' '--register-file-type' '--unregister-file-type'; do
    grep -qF -- "$text" "$readme" || fail "README-Windows.txt does not tell $text"
  done
  for program in TileSetViewer tileset-export tileset-import tileset-diff tileset-sample; do
    [ -f "$work/unpacked/TarnixTileSetViewer-$version-windows/$program.exe" ] || fail "the zip lacks $program.exe"
  done
else
  fail "no zip named $(basename "$zip"): $(ls "$work/zip")"
fi

# The resources of the programs the zip ships, read back as Explorer reads them.
for name in TileSetViewer tileset-export tileset-import tileset-diff tileset-sample; do
  wine "$probe" winpkg-resources "$work/unpacked/TarnixTileSetViewer-$version-windows/$name.exe" >"$work/resources" 2>/dev/null </dev/null || true
  answer "$work/resources" >"$work/read"
  for line in "icon 1: 16 24 32 48 256 (made 32x32)" "icon 2: 16 24 32 48 256 (made 32x32)" \
              "version $version.0"; do
    grep -qxF "$line" "$work/read" || fail "$name.exe: no \"$line\" among its resources"
  done
  grep -q '^description .' "$work/read" || fail "$name.exe has no description"
  for setting in '>PerMonitorV2, PerMonitor</dpiAwareness>' '>true/pm</dpiAware>' \
                 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' '>UTF-8</activeCodePage>'; do
    grep -qF "$setting" "$work/read" || fail "$name.exe's manifest lacks $setting"
  done
done

# The per-user file association, made and taken back by the viewer's switches, with no window:
# the ProgId with the tileset icon and the program's own quoted path; a default that another
# program holds is kept, and the viewer only joins its "Open with" list.
viewer="$build/windows/TileSetViewer.exe"
classes='HKCU\Software\Classes'
exe=$(winepath -w "$viewer" 2>/dev/null </dev/null)
# value KEY: the key's default text, "missing" without the key.
value() {
  wine reg query "$classes\\$1" /ve >"$work/reg" 2>/dev/null </dev/null || { echo missing; return; }
  tr -d '\r' <"$work/reg" | sed -n 's/^ *(Default) *REG_SZ *//p'
}
switch() {
  set +e
  timeout 60 wine "$viewer" "$1" >"$work/said" 2>/dev/null </dev/null
  status=$?
  set -e
}
wine reg delete "$classes\.tnx" /f >/dev/null 2>&1 </dev/null || true
for owner in '' Other.Tileset; do
  [ -z "$owner" ] || wine reg add "$classes\.tnx" /ve /d "$owner" /f >/dev/null 2>&1 </dev/null
  switch --register-file-type
  [ "$status" = 0 ] && grep -q 'Registered .tnx' "$work/said" ||
    fail "--register-file-type (owner '${owner}'): status $status, said $(answer "$work/said")"
  [ "$(value .tnx)" = "${owner:-Orlundsoft.TarnixTileset}" ] || fail "after registering, .tnx names $(value .tnx)"
  wine reg query "$classes\.tnx\OpenWithProgids" /v Orlundsoft.TarnixTileset >/dev/null 2>&1 </dev/null ||
    fail "the viewer is not among the .tnx \"Open with\" programs"
  [ "$(value 'Orlundsoft.TarnixTileset\shell\open\command')" = "\"$exe\" \"%1\"" ] ||
    fail "the open command is $(value 'Orlundsoft.TarnixTileset\shell\open\command')"
  [ "$(value 'Orlundsoft.TarnixTileset\DefaultIcon')" = "$exe,-2" ] ||
    fail "the type's icon is $(value 'Orlundsoft.TarnixTileset\DefaultIcon')"
  if [ -z "$owner" ]; then
    wine "$probe" winpkg-typeicon >"$work/icon" 2>/dev/null </dev/null || true
    [ "$(answer "$work/icon")" = icon ] || fail "the registered type's icon cannot be made: $(answer "$work/icon")"
  fi
  switch --unregister-file-type
  [ "$status" = 0 ] && grep -q 'Removed' "$work/said" || fail "--unregister-file-type: status $status, said $(answer "$work/said")"
  [ "$(value Orlundsoft.TarnixTileset)" = missing ] || fail "the ProgId stays after --unregister-file-type"
  if [ -z "$owner" ]; then
    [ "$(value .tnx)" = missing ] || fail "the .tnx key stays after --unregister-file-type"
  else
    [ "$(value .tnx)" = "$owner" ] || fail "another program's .tnx default became $(value .tnx)"
    wine reg query "$classes\.tnx\OpenWithProgids" /v Orlundsoft.TarnixTileset >/dev/null 2>&1 </dev/null &&
      fail "the viewer stays among the .tnx \"Open with\" programs"
  fi
done
wine reg delete "$classes\.tnx" /f >/dev/null 2>&1 </dev/null || true
switch --unregister-file-type
[ "$status" = 0 ] && grep -q 'nothing to remove' "$work/said" || fail "a second --unregister-file-type: $(answer "$work/said")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures in the Windows package" >&2
  exit 1
fi
echo "The Windows package: resources, wildcards, the zip and the file association"
