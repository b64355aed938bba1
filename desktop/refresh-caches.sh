#!/bin/sh
# refresh-caches.sh DATADIR: brings the desktop's databases under DATADIR (PREFIX/share)
# up to date after an install or uninstall, so that *.tnx files open with the viewer and
# its icon shows without logging out. The MIME database and the desktop-entry database
# (applications/mimeinfo.cache, from which the desktop takes the default application of a
# file type that the user has not chosen one for) are always rebuilt, as package installs
# do; the icon cache only where it already exists, since an icon cache that nothing else
# maintains would hide later changes. Nothing outside DATADIR is touched: the user's own
# choices (mimeapps.list in their config folder) stay theirs.
set -u
datadir=${1%/}
if command -v update-mime-database >/dev/null 2>&1 && [ -d "$datadir/mime/packages" ]; then
  update-mime-database "$datadir/mime" || echo "refresh: update-mime-database failed" >&2
fi
if command -v update-desktop-database >/dev/null 2>&1 && [ -d "$datadir/applications" ]; then
  update-desktop-database -q "$datadir/applications" || echo "refresh: update-desktop-database failed" >&2
fi
if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$datadir/icons/hicolor/icon-theme.cache" ]; then
  gtk-update-icon-cache -q -t -f "$datadir/icons/hicolor" || echo "refresh: gtk-update-icon-cache failed" >&2
fi
exit 0
