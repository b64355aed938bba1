#!/bin/sh
# refresh-caches.sh DATADIR: brings the desktop's databases under DATADIR (PREFIX/share)
# up to date after an install or uninstall, so that *.tnx files open with the viewer and
# its icon shows without logging out. The MIME database is always rebuilt (the package
# file alone has no effect); the application and icon caches only where they already
# exist, since a cache that nothing else maintains would hide later changes.
set -u
datadir=${1%/}
if command -v update-mime-database >/dev/null 2>&1 && [ -d "$datadir/mime/packages" ]; then
  update-mime-database "$datadir/mime" || echo "refresh: update-mime-database failed" >&2
fi
if command -v update-desktop-database >/dev/null 2>&1 && [ -f "$datadir/applications/mimeinfo.cache" ]; then
  update-desktop-database -q "$datadir/applications" || echo "refresh: update-desktop-database failed" >&2
fi
if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$datadir/icons/hicolor/icon-theme.cache" ]; then
  gtk-update-icon-cache -q -t -f "$datadir/icons/hicolor" || echo "refresh: gtk-update-icon-cache failed" >&2
fi
exit 0
