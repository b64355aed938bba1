#!/bin/sh
# Builds the libraries the Windows edition links and Debian does not ship for mingw-w64:
# libdeflate and libpng, from Debian's own source packages (the same releases as the Linux
# build's, so that both write the same bytes), and GoogleTest from the sources Debian's
# googletest package installs. Static, into PREFIX. A second run with the libraries in
# place does nothing.
#
# usage: windows-libraries.sh WORK_FOLDER PREFIX TOOLCHAIN_FILE
set -eu
work=$1
prefix=$2
toolchain=$3
triple=x86_64-w64-mingw32
mkdir -p "$work" "$prefix"
work=$(cd "$work" && pwd)
prefix=$(cd "$prefix" && pwd)

# apt-get with a sources list and state of its own under WORK: the machine's apt setup is
# left as it is, and no deb-src line is added to it.
apt_dir=$work/apt
apt_options="-o Dir::Etc::SourceList=$apt_dir/sources.list -o Dir::Etc::SourceParts=/dev/null
 -o Dir::State::Lists=$apt_dir/lists -o Dir::Cache=$apt_dir/cache -o APT::Sandbox::User=root"
apt_ready=
apt_sources() {
  [ -n "$apt_ready" ] && return 0
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  # The Debian release and mirrors the machine itself uses.
  suites=$(. /etc/os-release && echo "$VERSION_CODENAME")
  {
    echo "deb-src http://deb.debian.org/debian $suites main"
    echo "deb-src http://deb.debian.org/debian $suites-updates main"
    echo "deb-src http://deb.debian.org/debian-security $suites-security main"
  } > "$apt_dir/sources.list"
  # shellcheck disable=SC2086
  apt-get $apt_options update > "$apt_dir/update.log" 2>&1 || {
    echo "windows-libraries: cannot read Debian's source lists (see $apt_dir/update.log)" >&2
    exit 1
  }
  apt_ready=1
}

# Unpacks Debian's source package $1 into WORK/src/$1, preferring version $2 (that of the
# Linux build's library) and else the newest one the mirrors serve.
fetch_source() {
  package=$1
  wanted=$2
  dest=$work/src/$package
  [ -d "$dest" ] && return 0
  apt_sources
  rm -rf "$work/fetch" && mkdir -p "$work/fetch"
  # shellcheck disable=SC2086
  versions=$(apt-cache $apt_options showsrc "$package" | sed -n 's/^Version: //p' | sort -r -V)
  for version in $wanted $versions; do
    # shellcheck disable=SC2086
    if (cd "$work/fetch" && apt-get $apt_options source "$package=$version") > "$work/fetch.log" 2>&1; then
      mkdir -p "$work/src"
      mv "$(find "$work/fetch" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$dest"
      echo "windows-libraries: $package $version from Debian's sources"
      return 0
    fi
    rm -rf "$work/fetch" && mkdir -p "$work/fetch"
  done
  echo "windows-libraries: no source of $package could be fetched (see $work/fetch.log)" >&2
  exit 1
}

installed_source_version() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true
}

if [ ! -f "$prefix/lib/libdeflate.a" ]; then
  fetch_source libdeflate "$(installed_source_version libdeflate-dev)"
  make -C "$work/src/libdeflate" -j1 CC=$triple-gcc-posix AR=$triple-gcc-ar-posix \
    DISABLE_SHARED=1 libdeflatestatic.lib > "$work/libdeflate.log" 2>&1 ||
    { echo "windows-libraries: libdeflate failed to build (see $work/libdeflate.log)" >&2; exit 1; }
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$work/src/libdeflate/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
  cp "$work/src/libdeflate/libdeflate.h" "$prefix/include/"
  # What the exporter's build asks pkg-config for.
  mkdir -p "$prefix/lib/pkgconfig"
  printf 'prefix=%s\nName: libdeflate\nDescription: libdeflate for mingw-w64\nVersion: %s\nLibs: -L${prefix}/lib -ldeflate\nCflags: -I${prefix}/include\n' \
    "$prefix" "$(sed -n 's/^#define LIBDEFLATE_VERSION_STRING[^"]*"\(.*\)"/\1/p' "$prefix/include/libdeflate.h")" \
    > "$prefix/lib/pkgconfig/libdeflate.pc"
fi

if [ ! -f "$prefix/lib/libpng.a" ]; then
  fetch_source libpng1.6 "$(installed_source_version libpng-dev)"
  cmake -S "$work/src/libpng1.6" -B "$work/libpng-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON \
    -DSKIP_INSTALL_FILES=ON > "$work/libpng.log" 2>&1 &&
  cmake --build "$work/libpng-build" -j 1 >> "$work/libpng.log" 2>&1 &&
  cmake --install "$work/libpng-build" >> "$work/libpng.log" 2>&1 ||
    { echo "windows-libraries: libpng failed to build (see $work/libpng.log)" >&2; exit 1; }
  # The build names its archive after the release; the find module also looks for libpng.a.
  [ -f "$prefix/lib/libpng.a" ] || cp "$prefix"/lib/libpng16*.a "$prefix/lib/libpng.a"
fi

if [ ! -f "$prefix/lib/libgtest.a" ]; then
  cmake -S /usr/src/googletest -B "$work/googletest-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF \
    -Dgtest_disable_pthreads=OFF > "$work/googletest.log" 2>&1 &&
  cmake --build "$work/googletest-build" -j 1 >> "$work/googletest.log" 2>&1 &&
  cmake --install "$work/googletest-build" >> "$work/googletest.log" 2>&1 ||
    { echo "windows-libraries: GoogleTest failed to build (see $work/googletest.log)" >&2; exit 1; }
fi
