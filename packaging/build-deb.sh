#!/bin/sh
# Builds the Debian package as Debian builds its own: the distribution's
# compiler and linker flags (hardening included) from dpkg-buildflags, the
# game alone, a stripped binary. Leaves vortanox_<version>_<arch>.deb in the
# build folder (build-deb/ unless one is named).
#
#   packaging/build-deb.sh [build folder]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-deb}
# CMake reads no CPPFLAGS, so the preprocessor's flags (_FORTIFY_SOURCE) go
# with the compiler's, as debhelper does.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF
cmake --build "$build"
(cd "$build" && cpack -G DEB)
