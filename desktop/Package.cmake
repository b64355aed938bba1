# make deb: a Debian package of what `cmake --install` installs, under /usr. Its library
# dependencies are worked out from what the programs link (dpkg-shlibdeps, from dpkg-dev),
# and its maintainer scripts refresh the desktop's databases on install and removal.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnix-tileset-viewer)
set(CPACK_PACKAGE_VENDOR Orlundsoft)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for the tileset files of the Tarnix platform game")
# Lines of at most 80 characters, as Debian's policy asks of the extended description.
set(CPACK_PACKAGE_DESCRIPTION
    "Shows every tile of a Tarnix tileset (*.tnx) in one picture, ten tiles a
row, with its palette and title, and opens such files from the desktop.
With it come tileset-export, which writes a tileset's sheet, tiles or
palette to files, tileset-import, which puts tiles edited in any pixel
editor back into a tileset, tileset-diff, which tells what differs between
two tilesets, tileset-sample, which writes sample tilesets, and a
thumbnailer that gives file managers a preview of each tileset.")
# The package installs under /usr; the desktop entry and the thumbnailer file name their
# programs there (the install computes them from the prefix, which needs DESTDIR staging).
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(TNX_DEB_MAINTAINER "Orlundsoft <tileset-viewer@orlundsoft.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TNX_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs without their debugging information, as packages ship them.
set(CPACK_STRIP_FILES ON)
# What the maintainer scripts call when present; the package works without them.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "desktop-file-utils, shared-mime-info")

# The same script after install and after removal, executable as dpkg requires.
foreach(script postinst postrm)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/deb/refresh-databases ${CMAKE_BINARY_DIR}/deb/${script}
                 COPYONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                 WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/deb/postinst ${CMAKE_BINARY_DIR}/deb/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
