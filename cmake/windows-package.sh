#!/bin/sh
# Gathers the Windows programs into one folder with README-Windows.txt (with the CRLF line
# ends Notepad and every Windows editor expect), checks that each imports only the system's
# own DLLs, and packs the folder as a zip named with the project's version, which the build
# folder's cache holds.
#
# usage: windows-package.sh BUILD_FOLDER SOURCE_FOLDER [OUTPUT_FOLDER]
#   writes OUTPUT_FOLDER (default BUILD_FOLDER)/TarnixTileSetViewer-VERSION-windows.zip
set -eu
build=$1
source=$2
output=${3:-$build}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "windows-package: no project version in $build/CMakeCache.txt" >&2; exit 1; }
name=TarnixTileSetViewer-$version-windows
folder=$output/$name
rm -rf "$folder" "$output/$name.zip"
mkdir -p "$folder"
for program in tileset-export tileset-import tileset-diff tileset-sample TileSetViewer; do
  exe=$build/tools/$program.exe
  [ -f "$exe" ] || exe=$build/windows/$program.exe
  [ -f "$exe" ] || continue
  x86_64-w64-mingw32-strip -o "$folder/$program.exe" "$exe"
done
sed 's/\r*$/\r/' "$source/cmake/README-Windows.txt" >"$folder/README-Windows.txt"
# Only DLLs every Windows has; anything else would have to ship beside the programs.
status=0
for exe in "$folder"/*.exe; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
    case $(echo "$dll" | tr 'A-Z' 'a-z') in
      kernel32.dll|user32.dll|gdi32.dll|shell32.dll|advapi32.dll|comdlg32.dll|comctl32.dll|ole32.dll|shlwapi.dll|msvcrt.dll|api-ms-win-*) ;;
      *) echo "windows-package: $(basename "$exe") imports $dll, which is not a system DLL" >&2; status=1 ;;
    esac
  done
done
[ "$status" -eq 0 ] || exit 1
(cd "$output" && zip -q -r -X "$name.zip" "$name")
echo "Windows edition: $output/$name.zip"
