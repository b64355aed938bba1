#!/bin/sh
# check_package.sh CMAKE CPACK BUILD_DIR: makes the Debian package of BUILD_DIR as make deb
# does and checks it: its library dependencies, its maintainer scripts, that it installs
# into a clean root (dpkg --root) with exactly the files `cmake --install` writes under
# /usr, that the install and the removal refresh the desktop's databases there, and that
# its desktop entry and thumbnailer file name the programs under /usr, and that lintian finds
# neither an error nor a warning in it.
set -u
here=$(cd "$(dirname "$0")" && pwd)
cmake=$1
cpack=$2
build=$3
id=com.orlundsoft.TarnixTileSetViewer
package=tarnix-tileset-viewer
for tool in dpkg dpkg-deb dpkg-shlibdeps lintian gzip; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (make test installs it)"
    exit 77
  fi
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tnx-package-XXXXXX")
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

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log" >&2; exit 1; }
deb=$(ls "$tmp"/out/${package}_*.deb 2>/dev/null)
[ -f "$deb" ] || { echo "FAIL: cpack made no $package package" >&2; exit 1; }

# Dependencies worked out from what the programs link, not written by hand.
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | sed 's/, */\n/g' | sed 's/ .*//' >"$tmp/depends"
for library in libc6 libstdc++6 libpng16-16 zlib1g libdeflate0 libqt6widgets6; do
  grep -qxF "$library" "$tmp/depends" || fail "Depends lacks $library: $depends"
done
dpkg-deb -e "$deb" "$tmp/control"
for script in postinst postrm; do
  [ -x "$tmp/control/$script" ] || fail "the package has no executable $script"
done

# The files `cmake --install` writes under /usr, as its manifest lists them.
DESTDIR="$tmp/stage" "$cmake" --install "$build" --prefix /usr >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log" >&2; exit 1; }
sed "s|^$tmp/stage||" "$manifest" | sort >"$tmp/installed"

# A clean root of its own: an empty dpkg database and, as every system has, a MIME package
# of another file type. The maintainer scripts run outside it, told of it by DPKG_ROOT; the
# libraries are not installed there.
root="$tmp/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/usr/share/mime/packages"
cat >"$root/usr/share/mime/packages/other.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-other"><glob pattern="*.other"/></mime-type>
</mime-info>
XML
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
in_root() {
  dpkg --root="$root" --log=/dev/null --force-not-root --force-script-chrootless "$@"
}
in_root --force-depends -i "$deb" >"$tmp/dpkg.log" 2>&1 || fail "dpkg -i fails: $(cat "$tmp/dpkg.log")"
in_root -L "$package" | while IFS= read -r path; do
  if [ -f "$root$path" ] || [ -L "$root$path" ]; then echo "$path"; fi
done | sort >"$tmp/packaged"
differences=$(diff "$tmp/installed" "$tmp/packaged")
[ -z "$differences" ] || fail "the package's files differ from what cmake --install writes (< install, > package): $differences"
[ -s "$tmp/packaged" ] || fail "the package installed no files"
for file in /usr/bin/TileSetViewer /usr/bin/tileset-export /usr/bin/tileset-sample /usr/bin/tileset-thumbnailer \
            /usr/share/man/man1/TileSetViewer.1.gz /usr/share/bash-completion/completions/tileset-export \
            /usr/share/doc/$package/copyright /usr/share/doc/$package/changelog.gz \
            /usr/share/icons/hicolor/scalable/mimetypes/application-x-tarnix-tileset.svg \
            /usr/share/thumbnailers/tarnix-tileset.thumbnailer /usr/share/applications/$id.desktop \
            /usr/share/mime/packages/$id.xml /usr/share/icons/hicolor/scalable/apps/$id.svg; do
  grep -qxF "$file" "$tmp/packaged" || fail "the package lacks $file"
done
grep -qxF "Exec=/usr/bin/TileSetViewer %f" "$root/usr/share/applications/$id.desktop" ||
  fail "the packaged desktop entry does not start /usr/bin/TileSetViewer"
grep -qxF "Exec=/usr/bin/tileset-thumbnailer -s %s %i %o" "$root/usr/share/thumbnailers/tarnix-tileset.thumbnailer" ||
  fail "the packaged thumbnailer file does not call /usr/bin/tileset-thumbnailer"

# The manual pages and the changelog are gzipped whole (they read back as their sources).
for program in TileSetViewer tileset-export tileset-sample tileset-thumbnailer; do
  gzip -dc "$root/usr/share/man/man1/$program.1.gz" 2>/dev/null | cmp -s - "$here/../desktop/man/$program.1" ||
    fail "the packaged manual page of $program is not its page gzipped"
done
gzip -dc "$root/usr/share/doc/$package/changelog.gz" 2>/dev/null | head -n 1 | grep -q "^$package (" ||
  fail "the packaged changelog does not begin with an entry for $package"

# Debian's own checker: no error and no warning (its remarks of mere information are shown).
lintian --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1
grep -v '^running with root privileges' "$tmp/lintian.log" | grep -v '^I: ' >"$tmp/lintian.errors"
[ ! -s "$tmp/lintian.errors" ] || fail "lintian: $(cat "$tmp/lintian.errors")"

# The install refreshed the databases in the root; the removal refreshes them again.
grep -q "application/x-tarnix-tileset=$id.desktop" "$root/usr/share/applications/mimeinfo.cache" 2>/dev/null ||
  fail "after the install the desktop-entry database does not know the viewer"
[ -f "$root/usr/share/mime/application/x-tarnix-tileset.xml" ] ||
  fail "after the install the MIME database does not know application/x-tarnix-tileset"
in_root -r "$package" >"$tmp/dpkg.log" 2>&1 || fail "dpkg -r fails: $(cat "$tmp/dpkg.log")"
left=$(while IFS= read -r path; do if [ -e "$root$path" ]; then echo "$path"; fi; done <"$tmp/packaged")
[ -z "$left" ] || fail "the removal left $left"
! grep -q "tarnix" "$root/usr/share/applications/mimeinfo.cache" 2>/dev/null ||
  fail "after the removal the desktop-entry database still names the viewer"
[ ! -e "$root/usr/share/mime/application/x-tarnix-tileset.xml" ] ||
  fail "after the removal the MIME database still knows application/x-tarnix-tileset"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) of the package failed" >&2
  exit 1
fi
echo "the Debian package: all checks passed"
