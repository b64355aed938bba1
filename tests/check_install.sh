#!/bin/sh
# check_install.sh CMAKE BUILD_DIR: installs BUILD_DIR into a temporary prefix and checks
# what a desktop needs of it: the programs run from there, the desktop entry validates and
# names the viewer, its MIME type and its icon, the MIME package is well formed and makes
# *.tnx files and files that carry the magic a tileset, the icons lie where the hicolor
# theme looks, each PNG of the size its folder names; then uninstall.sh removes exactly
# the installed files.
# The desktop's default application for the file type is checked after the install's own
# refresh of the databases under the prefix, as `make install` runs it; then a file is opened
# as a file manager opens it, and the entry must start the viewer from the prefix, which is
# not on PATH and whose name holds a space, a quote and a dollar sign. The thumbnailer is run
# as file managers run it, from its installed .thumbnailer file, on good, damaged and
# hostile files, and tumbler, as Thunar asks it, makes its preview through it.
set -eu
cmake=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
id=com.orlundsoft.TarnixTileSetViewer
mimetype=application/x-tarnix-tileset
mimeicon=application-x-tarnix-tileset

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

prefix="$tmp/pre fix's \$HOME"
"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log" >&2; exit 1; }
cp "$manifest" "$tmp/manifest"

# The programs, runnable from the prefix.
for program in TileSetViewer tileset-export tileset-import tileset-diff tileset-sample; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
done
"$prefix/bin/tileset-sample" "$tmp/sample.tnx" >/dev/null || fail "the installed tileset-sample does not run"
"$prefix/bin/tileset-export" --info "$tmp/sample.tnx" >/dev/null || fail "the installed tileset-export does not run"

# The desktop entry: valid without a single remark, and naming what the rest installs.
entry="$prefix/share/applications/$id.desktop"
if [ -f "$entry" ]; then
  remarks=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate rejects the entry"
  [ -z "$remarks" ] || fail "desktop-file-validate: $remarks"
  for line in "TryExec=$prefix/bin/TileSetViewer" "Icon=$id" "MimeType=$mimetype;" "Categories=Graphics;Viewer;" \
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
  # File managers show a tileset with the type's own icon.
  icon=$(GIO_USE_VFS=local XDG_DATA_HOME="$tmp/data" XDG_DATA_DIRS=/usr/share gio info -a standard::icon "$tmp/sample.tnx" |
    sed -n 's/^ *standard::icon: //p')
  [ "${icon%%,*}" = "$mimeicon" ] || fail "a tileset's icon is '$icon', not $mimeicon first"
  type=$(content_type "$tmp/not-a-tileset")
  [ "$type" != "$mimetype" ] || fail "a file with \"tile\" at offset 180 is taken for a tileset"
else
  fail "share/mime/packages/$id.xml is not installed"
fi

# The icons: the scalable one and a PNG of each size, where the hicolor theme looks.
icons="$prefix/share/icons/hicolor"
[ -f "$icons/scalable/apps/$id.svg" ] || fail "the scalable icon is not installed"
xmllint --noout "$icons/scalable/apps/$id.svg" 2>/dev/null || fail "the scalable icon is not well-formed XML"
# The tileset type has an icon of its own, under the name the MIME package gives it.
[ -f "$icons/scalable/mimetypes/$mimeicon.svg" ] || fail "the scalable icon of the tileset type is not installed"
xmllint --noout "$icons/scalable/mimetypes/$mimeicon.svg" 2>/dev/null ||
  fail "the scalable icon of the tileset type is not well-formed XML"
for png in $(for size in 16 24 32 48 64 128 256; do
               echo "${size}x${size}/apps/$id.png ${size}x${size}/mimetypes/$mimeicon.png"
             done); do
  size=${png%%/*}
  png="$icons/$png"
  if [ ! -f "$png" ]; then
    fail "${png#"$icons/"} is not installed"
    continue
  fi
  # The PNG signature, then the IHDR chunk: width and height, big-endian, at bytes 16 to 23.
  signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
  [ "$signature" = 89504e470d0a1a0a ] || fail "${size}x${size}/apps/$id.png is not a PNG"
  dimensions=$(od -An -tu1 -j16 -N8 "$png" |
    awk '{ print ($1 * 16777216 + $2 * 65536 + $3 * 256 + $4) "x" ($5 * 16777216 + $6 * 65536 + $7 * 256 + $8) }')
  [ "$dimensions" = "$size" ] || fail "${png#"$icons/"} is $dimensions"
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

# Opening a tileset as a file manager does, with PATH as a session has it (without the
# prefix): the entry starts the installed viewer on the file. Without a display the viewer
# runs offscreen; it is found by its program's path, which only it has, and ended.
mkdir -m 700 "$tmp/runtime"
cp "$tmp/sample.tnx" "$tmp/opened.tnx"
env -u DISPLAY -u WAYLAND_DISPLAY PATH=/usr/bin:/bin GIO_USE_VFS=local QT_QPA_PLATFORM=offscreen \
  XDG_RUNTIME_DIR="$tmp/runtime" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS=/usr/share \
  gio open "$tmp/opened.tnx" >"$tmp/open.log" 2>&1 || fail "gio open fails: $(cat "$tmp/open.log")"
viewer_pid() {
  for exe in /proc/[0-9]*/exe; do
    if [ "$(readlink "$exe" 2>/dev/null)" = "$prefix/bin/TileSetViewer" ]; then
      pid=${exe#/proc/}
      echo "${pid%/exe}"
      return
    fi
  done
}
pid=""
waited=0
while [ -z "$pid" ] && [ "$waited" -lt 200 ]; do
  pid=$(viewer_pid)
  [ -n "$pid" ] || { sleep 0.1; waited=$((waited + 1)); }
done
if [ -n "$pid" ]; then
  tr '\0' '\n' <"/proc/$pid/cmdline" | grep -qxF "$tmp/opened.tnx" || fail "the viewer was started without the file"
  kill "$pid"
  waited=0
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 100 ]; do sleep 0.1; waited=$((waited + 1)); done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    fail "the viewer did not end within 10 seconds of SIGTERM"
  fi
else
  fail "opening a tileset did not start $prefix/bin/TileSetViewer: $(cat "$tmp/open.log")"
fi

# The thumbnailer as file managers run it: the Exec line of its file, the key file's escapes
# undone, %i and %o replaced by the file names in shell quotes, %s by the size and %% by %,
# then split as a shell splits words, without running a shell.
thumbnailer="$prefix/share/thumbnailers/tarnix-tileset.thumbnailer"
grep -qxF "MimeType=$mimetype;" "$thumbnailer" || fail "the thumbnailer file does not name $mimetype"
grep -qxF "TryExec=$prefix/bin/tileset-thumbnailer" "$thumbnailer" || fail "the thumbnailer file's TryExec is not the installed program"
exec_line=$(sed -n 's/^Exec=//p' "$thumbnailer" | sed 's/\\s/ /g; s/\\\\/\\/g')
shell_quote() {
  printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"
}
thumbnail() { # INPUT OUTPUT SIZE: runs the command; its exit status
  command=""
  rest=$exec_line
  while [ -n "$rest" ]; do
    case "$rest" in
      %i*) command="$command$(shell_quote "$1")"; rest=${rest#%i} ;;
      %o*) command="$command$(shell_quote "$2")"; rest=${rest#%o} ;;
      %s*) command="$command$3"; rest=${rest#%s} ;;
      %%*) command="$command%"; rest=${rest#%%} ;;
      *) command="$command${rest%"${rest#?}"}"; rest=${rest#?} ;;
    esac
  done
  printf '%s\n' "$command" | PATH=/usr/bin:/bin xargs sh -c 'exec "$@"' sh 2>>"$tmp/thumbnail.log"
}
# The side of a PNG: its IHDR's width (big-endian, bytes 16 to 19) or height (20 to 23).
png_side() {
  od -An -tu1 -j"$2" -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'
}
mkdir "$tmp/thumbnails"
"$prefix/bin/tileset-sample" "$tmp/it's a \"full\" set.tnx" --tiles 4096 >/dev/null
# Cut short 1000 bytes into the image section, among the tiles a preview shows: the tiles
# that unpacked whole are shown. Cut after the image section's first two bytes, before any
# tile: nothing is.
info_packed=$("$prefix/bin/tileset-export" --info "$tmp/sample.tnx" | sed -n 's/^Section 0: packed \([0-9]*\) bytes.*/\1/p')
head -c $((262 + info_packed + 1000)) "$tmp/sample.tnx" >"$tmp/cut short.tnx"
head -c $((262 + info_packed + 2)) "$tmp/sample.tnx" >"$tmp/cut before any tile.tnx"
# A header that lies: an info section of 2 GiB packed, which puts the image section past the
# end of the file.
cp "$tmp/sample.tnx" "$tmp/hostile.tnx"
printf '\377\377\377\177' | dd of="$tmp/hostile.tnx" bs=1 seek=230 conv=notrunc status=none
for size in 128 256 512; do
  for input in "it's a \"full\" set.tnx" sample.tnx "cut short.tnx"; do
    output="$tmp/thumbnails/$size.png"
    rm -f "$output"
    thumbnail "$tmp/$input" "$output" "$size" || fail "the thumbnailer fails on $input at $size"
    width=$(png_side "$output" 16)
    height=$(png_side "$output" 20)
    [ "$width" -ge 1 ] && [ "$width" -le "$size" ] && [ "$height" -ge 1 ] && [ "$height" -le "$size" ] ||
      fail "the thumbnail of $input at $size is $width x $height"
  done
done
rm -f "$tmp"/thumbnails/*
for input in "cut before any tile.tnx" hostile.tnx not-a-tileset; do
  if thumbnail "$tmp/$input" "$tmp/thumbnails/out.png" 128; then fail "the thumbnailer takes $input"; fi
done
left=$(ls -A "$tmp/thumbnails")
[ -z "$left" ] || fail "failed thumbnails left $left"

# tumbler, the thumbnail service of Thunar and other file managers, as they use it: asked
# over a D-Bus session of its own, it finds the thumbnailer file under PREFIX/share, makes
# the output file itself, runs the installed thumbnailer on it and reads the preview through
# the descriptor it kept, then stores it in its cache.
tumblerd=$(ls /usr/lib/*/tumbler-1/tumblerd 2>/dev/null | head -n 1)
if [ -z "$tumblerd" ] || ! command -v dbus-run-session >/dev/null || ! command -v gdbus >/dev/null; then
  fail "tumbler, dbus-run-session or gdbus is not installed (make deps installs them)"
else
  mkdir "$tmp/tumbler" "$tmp/tumbler/cache" "$tmp/tumbler/runtime"
  chmod 700 "$tmp/tumbler/runtime"
  cp "$tmp/sample.tnx" "$tmp/tumbler/castle.tnx"
  cat >"$tmp/tumbler/ask.sh" <<'ASK'
service="--dest org.freedesktop.thumbnails.Thumbnailer1 --object-path /org/freedesktop/thumbnails/Thumbnailer1"
# The bus starts tumblerd when it is first asked, as a desktop session does; asked again once
# it answers, then the preview is waited for, 20 s at most.
i=0
until gdbus call --session $service --method org.freedesktop.thumbnails.Thumbnailer1.GetSupported >/dev/null 2>&1; do
  i=$((i + 1)); [ $i -lt 200 ] || exit 1; sleep 0.1
done
gdbus call --session $service --method org.freedesktop.thumbnails.Thumbnailer1.Queue \
  "['file://$1/castle.tnx']" "['application/x-tarnix-tileset']" normal default 0 >/dev/null || exit 1
i=0
until [ -n "$(ls "$1/cache/thumbnails/normal" 2>/dev/null)" ]; do
  i=$((i + 1)); [ $i -lt 200 ] || exit 1; sleep 0.1
done
ASK
  if XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$tmp/tumbler/data" XDG_CACHE_HOME="$tmp/tumbler/cache" \
    XDG_CONFIG_HOME="$tmp/tumbler/config" XDG_RUNTIME_DIR="$tmp/tumbler/runtime" \
    dbus-run-session -- sh "$tmp/tumbler/ask.sh" "$tmp/tumbler" >"$tmp/tumbler/session.log" 2>&1; then
    preview=$(ls "$tmp/tumbler/cache/thumbnails/normal/"*.png)
    [ "$(png_side "$preview" 16)" -eq 128 ] && [ "$(png_side "$preview" 20)" -eq 128 ] ||
      fail "tumbler's preview is $(png_side "$preview" 16) x $(png_side "$preview" 20), not 128 x 128"
  else
    fail "tumbler made no preview: $(cat "$tmp/tumbler/session.log")"
  fi
fi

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
