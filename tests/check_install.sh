#!/bin/sh
# check_install.sh CMAKE BUILD_DIR: installs BUILD_DIR into a temporary prefix and checks
# what a desktop needs of it: the programs run from there, the desktop entry validates and
# names the viewer, its MIME type and its icon, the MIME package is well formed and makes
# *.tnx files and files that carry the magic a tileset, the icons lie where the hicolor
# theme looks, each PNG of the size its folder names; then uninstall.sh removes exactly
# the installed files.
# The desktop's default application for the file type is checked after the install's own
# refresh of the databases under the prefix, as `make install` runs it.
set -eu
cmake=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
id=com.orlundsoft.TarnixTileSetViewer
mimetype=application/x-tarnix-tileset

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tnx-install-XXXXXX")
manifest="$build/install_manifest.txt"
# The install below rewrites the build's manifest; the one a real install left is put back.
if [ -f "$manifest" ]; then cp -p "$manifest" "$tmp/manifest.saved"; fi
restore() {
  if [ -f "$tmp/manifest.saved" ]; then cp -p "$tmp/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$tmp"
}
trap restore EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

prefix="$tmp/prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log" >&2; exit 1; }
cp "$manifest" "$tmp/manifest"

# The programs, runnable from the prefix.
for program in TileSetViewer tileset-export tileset-sample; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
done
"$prefix/bin/tileset-sample" "$tmp/sample.tnx" >/dev/null || fail "the installed tileset-sample does not run"
"$prefix/bin/tileset-export" --info "$tmp/sample.tnx" >/dev/null || fail "the installed tileset-export does not run"

# The desktop entry: valid without a single remark, and naming what the rest installs.
entry="$prefix/share/applications/$id.desktop"
if [ -f "$entry" ]; then
  remarks=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate rejects the entry"
  [ -z "$remarks" ] || fail "desktop-file-validate: $remarks"
  for line in "Exec=TileSetViewer %f" "Icon=$id" "MimeType=$mimetype;" "Categories=Graphics;Viewer;" \
              "StartupWMClass=Tarnix TileSet Viewer" "Type=Application"; do
    grep -qxF "$line" "$entry" || fail "the desktop entry lacks the line $line"
  done
else
  fail "share/applications/$id.desktop is not installed"
fi

# The MIME package: well formed, and in effect once the database is built from it.
package="$prefix/share/mime/packages/$id.xml"
if [ -f "$package" ]; then
  xmllint --noout "$package" || fail "the MIME package is not well-formed XML"
  # Built in a copy, so that the prefix holds only installed files for the uninstall below.
  mkdir -p "$tmp/data/mime/packages"
  cp "$package" "$tmp/data/mime/packages/"
  XDG_DATA_HOME="$tmp/data" update-mime-database "$tmp/data/mime" 2>"$tmp/mime.log" || fail "update-mime-database fails"
  [ ! -s "$tmp/mime.log" ] || fail "update-mime-database: $(cat "$tmp/mime.log")"
  grep -qF ":$mimetype:*.tnx" "$tmp/data/mime/globs2" || fail "the MIME database has no glob *.tnx"
  # By content: a tileset with no suffix, and the same bytes with the magic in lower case.
  cp "$tmp/sample.tnx" "$tmp/tileset-without-suffix"
  cp "$tmp/sample.tnx" "$tmp/not-a-tileset"
  printf 'tile' | dd of="$tmp/not-a-tileset" bs=1 seek=180 conv=notrunc status=none
  content_type() {
    GIO_USE_VFS=local XDG_DATA_HOME="$tmp/data" XDG_DATA_DIRS=/usr/share gio info -a standard::content-type "$1" |
      sed -n 's/^ *standard::content-type: //p'
  }
  for file in sample.tnx tileset-without-suffix; do
    type=$(content_type "$tmp/$file")
    [ "$type" = "$mimetype" ] || fail "$file is taken for $type, not $mimetype"
  done
  type=$(content_type "$tmp/not-a-tileset")
  [ "$type" != "$mimetype" ] || fail "a file with \"tile\" at offset 180 is taken for a tileset"
else
  fail "share/mime/packages/$id.xml is not installed"
fi

# The icons: the scalable one and a PNG of each size, where the hicolor theme looks.
icons="$prefix/share/icons/hicolor"
[ -f "$icons/scalable/apps/$id.svg" ] || fail "the scalable icon is not installed"
xmllint --noout "$icons/scalable/apps/$id.svg" 2>/dev/null || fail "the scalable icon is not well-formed XML"
for size in 16 24 32 48 64 128 256; do
  png="$icons/${size}x${size}/apps/$id.png"
  if [ ! -f "$png" ]; then
    fail "the ${size}x${size} icon is not installed"
    continue
  fi
  # The PNG signature, then the IHDR chunk: width and height, big-endian, at bytes 16 to 23.
  signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
  [ "$signature" = 89504e470d0a1a0a ] || fail "${size}x${size}/apps/$id.png is not a PNG"
  dimensions=$(od -An -tu1 -j16 -N8 "$png" |
    awk '{ print ($1 * 16777216 + $2 * 65536 + $3 * 256 + $4) "x" ($5 * 16777216 + $6 * 65536 + $7 * 256 + $8) }')
  [ "$dimensions" = "${size}x${size}" ] || fail "${size}x${size}/apps/$id.png is $dimensions"
done

# The default application for the type, as a desktop asks for it, with the prefix as the
# only data folder besides the system's, and a config folder of its own with no choice in it.
default_app() {
  PATH="$prefix/bin:$PATH" GIO_USE_VFS=local XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$prefix/share" \
    XDG_DATA_DIRS=/usr/share gio mime "$mimetype" 2>&1 | sed -n 's/^Default application for .*: //p'
}
sh "$here/../desktop/refresh-caches.sh" "$prefix/share" >"$tmp/refresh.log" 2>&1 || fail "refresh-caches.sh fails"
grep -q "failed" "$tmp/refresh.log" && fail "refresh-caches.sh: $(cat "$tmp/refresh.log")"
app=$(default_app)
[ "$app" = "$id.desktop" ] || fail "the default application for $mimetype is '$app', not $id.desktop"

# The uninstall removes every installed file and nothing else; the databases the refresh
# built stay, and forget the viewer once refreshed again.
echo keep >"$prefix/share/applications/other.desktop"
sh "$here/../desktop/uninstall.sh" "$tmp/manifest" "$prefix/elsewhere" >/dev/null 2>&1 &&
  fail "uninstall.sh accepts a manifest of files outside the root it was given"
[ -f "$prefix/bin/TileSetViewer" ] || fail "a refused uninstall removed files"
sh "$here/../desktop/uninstall.sh" "$tmp/manifest" "$prefix" >/dev/null || fail "uninstall.sh fails"
left=$(find "$prefix" -type f ! -name other.desktop ! -name mimeinfo.cache \
  \( ! -path "$prefix/share/mime/*" -o -path "$prefix/share/mime/packages/*" \))
[ -z "$left" ] || fail "the uninstall left $left"
sh "$here/../desktop/refresh-caches.sh" "$prefix/share" >/dev/null 2>&1
app=$(default_app)
[ -z "$app" ] || fail "after the uninstall the default application for $mimetype is still '$app'"
[ -f "$prefix/share/applications/other.desktop" ] || fail "the uninstall removed a file it had not installed"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the install failed" >&2
  exit 1
fi
echo "install into a temporary prefix: all checks passed"
