#!/bin/sh
# Renders the PNG icons of the hicolor theme from the scalable icon, for the sizes the
# desktop asks for. Run it after changing the SVG and commit what it writes; the build
# installs the committed files and needs no renderer. Needs ImageMagick.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
id=com.orlundsoft.TarnixTileSetViewer
svg="$here/icons/hicolor/scalable/apps/$id.svg"
for size in 16 24 32 48 64 128 256; do
  out="$here/icons/hicolor/${size}x${size}/apps/$id.png"
  mkdir -p "$(dirname "$out")"
  # Drawn at 8 × 128 pixels (576 dpi against the SVG's 72), then reduced: even edges at
  # every size. No time stamps, so an unchanged SVG gives byte-identical files.
  convert -background none -density 576 "$svg" -filter Box -resize "${size}x${size}" -strip \
    -define png:exclude-chunks=date,time "PNG32:$out"
done
