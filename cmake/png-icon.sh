#!/bin/sh
# Packs square PNG images into one Windows icon file (.ico), each image stored as the PNG it
# is, which every Windows since Vista reads at any size. Needs only the shell and od.
#
# usage: png-icon.sh OUTPUT.ico IMAGE.png...
set -eu
out=$1
shift
# Little-endian integers as bytes.
byte() { printf "\\$(printf %03o $(($1 & 255)))"; }
le16() { byte "$1"; byte $(($1 >> 8)); }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
# A big-endian 32-bit integer of the file at an offset (the PNG header's width and height).
be32() { set -- $(od -An -tu1 -j "$2" -N 4 "$1"); echo $(($1 << 24 | $2 << 16 | $3 << 8 | $4)); }
tmp="$out.tmp"
{
  le16 0; le16 1; le16 $#
  offset=$((6 + 16 * $#))
  for png in "$@"; do
    [ "$(od -An -c -j 1 -N 3 "$png" | tr -d ' ')" = PNG ] || { echo "png-icon: $png is not a PNG" >&2; exit 1; }
    width=$(be32 "$png" 16) height=$(be32 "$png" 20)
    [ "$width" -eq "$height" ] && [ "$width" -le 256 ] || { echo "png-icon: $png is not square up to 256" >&2; exit 1; }
    size=$(wc -c <"$png")
    byte $((width & 255)); byte $((height & 255)) # 256 is written as 0
    byte 0; byte 0; le16 1; le16 32; le32 "$size"; le32 "$offset"
    offset=$((offset + size))
  done
  cat "$@"
} >"$tmp"
mv "$tmp" "$out"
