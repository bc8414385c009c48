#!/bin/sh
# Builds every download of this version into one folder (release/ unless one
# is named), bit for bit the same whoever builds the same source, wherever,
# whenever, in whatever time zone, locale or umask:
#
#   vortanox_<version>_amd64.deb              Debian and Ubuntu
#   vortanox-<version>-linux-x86_64.tar.gz    any Linux on x86-64 (static)
#   vortanox-<version>-linux-aarch64.tar.gz   any Linux on 64-bit ARM (static)
#   vortanox-<version>-win64.zip              Windows
#   vortanox-<version>-site.tar.gz            the web page, to put on a host
#   SHA256SUMS                                over the five
#   manifests/                                winget's and Scoop's, for the zip
#
#   packaging/release.sh [folder] [downloads address] [homepage]
#
# The addresses go into the manifests (see doc/windows.md). Every time in the
# downloads is SOURCE_DATE_EPOCH: the newest changelog entry's, unless set.
# Needs: cmake, make, g++, dpkg-dev, g++-aarch64-linux-gnu,
# g++-mingw-w64-x86-64, emscripten, npm, python3, librsvg2-bin and zopfli (the
# page's icons, by rsvg-convert and zopflipng).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
release=${1:-release}
shift $(($# > 0 ? 1 : 0))  # what is left: the downloads' address, the homepage
umask 022
export TZ=UTC LC_ALL=C.UTF-8
# Read in an assignment of its own: were the changelog unreadable, the script
# stops here (inside `: "${...:=$(...)}"` the failure would pass unseen).
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/debian/changelog -STimestamp)
fi
export SOURCE_DATE_EPOCH
version=$(sed -n 's/^project(vortanox VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)
builds=$root/build-release
rm -rf "$release" "$builds"
mkdir -p "$release" "$builds"
release=$(cd "$release"; pwd)
# No path of this machine's in any binary: the source and the build folders
# are "." to the compiler.
export CXXFLAGS="-ffile-prefix-map=$root=. -ffile-prefix-map=$builds=."

# stage <build> <folder>: the build's game and texts, installed stripped.
stage() {
  cmake --build "$builds/$1" -j 2
  cmake --install "$builds/$1" --strip --prefix "$builds/$1/stage" >/dev/null
  mkdir -p "$builds/$2"
}

for arch in x86_64 aarch64; do
  echo "== Linux $arch"
  toolchain=
  if [ "$arch" = aarch64 ]; then
    toolchain=--toolchain=cmake/aarch64-linux-gnu.cmake
  fi
  cmake -S . -B "$builds/linux-$arch" $toolchain -DCMAKE_BUILD_TYPE=Release \
    -DVORTANOX_STATIC=ON -DBUILD_TESTING=OFF >/dev/null
  folder=vortanox-$version-linux-$arch
  stage "linux-$arch" "$folder"
  cp "$builds/linux-$arch/stage/games/vortanox" "$builds/$folder/"
  cp doc/vortanox.6 LICENSE "$builds/$folder/"
  cp packaging/linux/README.txt "$builds/$folder/"
  python3 packaging/archive.py "$builds/$folder" "$release/$folder.tar.gz"
done

echo "== Windows"
cmake --preset windows -B "$builds/windows" -DBUILD_TESTING=OFF >/dev/null
folder=vortanox-$version-win64
stage windows "$folder"
cp "$builds/windows/stage/"* "$builds/$folder/"
python3 packaging/archive.py "$builds/$folder" "$release/$folder.zip"

echo "== the web page"
cmake --preset web -B "$builds/web" -DBUILD_TESTING=OFF >/dev/null
# Debian's emscripten finds its JavaScript packages there (as the preset says).
NODE_PATH=/usr/share/nodejs cmake --build "$builds/web" -j 2
folder=vortanox-$version-site
cp -r "$builds/web/site" "$builds/$folder"
python3 packaging/archive.py "$builds/$folder" "$release/$folder.tar.gz"

echo "== Debian package"
# (Not through a pipe, whose last command's status alone would count here.)
packaging/build-deb.sh "$builds/deb" >"$builds/deb.log"
cp "$(tail -n 1 "$builds/deb.log")" "$release/"

echo "== checksums and manifests"
(cd "$release"; sha256sum -- *.deb *.tar.gz *.zip >SHA256SUMS)
if [ ! -d packaging/node_modules ]; then
  npm ci --prefix packaging --no-audit --no-fund >/dev/null
fi
node packaging/manifests.mjs make "$release" "$@" >/dev/null
