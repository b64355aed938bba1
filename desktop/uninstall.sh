#!/bin/sh
# uninstall.sh MANIFEST [ROOT]: removes the files that a `cmake --install` wrote, as its
# install_manifest.txt lists them, and nothing else; folders stay. With ROOT, removes
# nothing at all unless every listed file lies under ROOT, so a manifest from an install
# elsewhere is never acted on by mistake.
set -eu
manifest=$1
root=${2:-}
if [ ! -f "$manifest" ]; then
  echo "uninstall: $manifest is missing: nothing was installed from this build" >&2
  exit 1
fi
if [ -n "$root" ]; then
  root=${root%/}
  while IFS= read -r file || [ -n "$file" ]; do
    case "$file" in
      "$root"/*) ;;
      *) echo "uninstall: $manifest lists $file, outside $root; nothing removed" >&2; exit 1 ;;
    esac
  done < "$manifest"
fi
while IFS= read -r file || [ -n "$file" ]; do
  if [ -f "$file" ] || [ -L "$file" ]; then
    rm -f -- "$file"
    echo "-- Removed: $file"
  fi
done < "$manifest"
