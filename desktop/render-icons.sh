#!/bin/sh
# Renders the PNG icons of the hicolor theme from the scalable icons (the application's and
# the tileset type's), for the sizes the desktop asks for. Run it after changing an SVG and
# commit what it writes; the build installs the committed files and needs no renderer. Needs
# ImageMagick.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
for icon in apps/com.orlundsoft.TarnixTileSetViewer mimetypes/application-x-tarnix-tileset; do
  svg="$here/icons/hicolor/scalable/$icon.svg"
  for size in 16 24 32 48 64 128 256; do
    out="$here/icons/hicolor/${size}x${size}/$icon.png"
    mkdir -p "$(dirname "$out")"
    # Drawn at 8 × 128 pixels (576 dpi against the SVG's 72), then reduced: even edges at
    # every size. No time stamps, so an unchanged SVG gives byte-identical files.
    convert -background none -density 576 "$svg" -filter Box -resize "${size}x${size}" -strip \
      -define png:exclude-chunks=date,time "PNG32:$out"
  done
done
