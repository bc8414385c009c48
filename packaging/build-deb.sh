#!/bin/sh
# Builds the Debian package as Debian builds its own: the distribution's
# compiler and linker flags (hardening included) from dpkg-buildflags, the
# game alone, a stripped binary; and reproducibly: the same source gives the
# same bytes whatever the folder, time, time zone, locale or umask. Leaves
# vortanox_<version>_<arch>.deb in the build folder (build-deb/ unless one is
# named).
#
#   packaging/build-deb.sh [build folder]
#
# Every time in the package is SOURCE_DATE_EPOCH: the newest changelog
# entry's, unless it is set.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-deb}
umask 022
export TZ=UTC LC_ALL=C.UTF-8
# Read in an assignment of its own: were the changelog unreadable, the script
# stops here (inside `: "${...:=$(...)}"` the failure would pass unseen).
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/debian/changelog -STimestamp)
fi
export SOURCE_DATE_EPOCH
# CMake reads no CPPFLAGS, so the preprocessor's flags (_FORTIFY_SOURCE) go
# with the compiler's, as debhelper does. The source folder's path is mapped
# to "." by dpkg-buildflags itself (fixfilepath), and the build folder's too,
# wherever it is: no path of the machine's reaches the binary.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
mkdir -p "$build"
# (One command a line: in "$(a) $(b)" a failure of a would pass unseen.)
CXXFLAGS=$(dpkg-buildflags --get CXXFLAGS)
cppflags=$(dpkg-buildflags --get CPPFLAGS)
build_path=$(cd "$build"; pwd)
CXXFLAGS="$CXXFLAGS $cppflags -ffile-prefix-map=$build_path=."
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF
cmake --build "$build"

# The package's tree: what `make install` puts under /usr, stripped, every
# folder 755, every file 644 but the game, and every time the same.
tree=$(cd "$build"; pwd)/package
rm -rf "$tree"
DESTDIR=$tree cmake --install "$build" --prefix /usr --strip >/dev/null
# As Debian's own packages are stripped: no compiler's comment either.
strip --remove-section=.comment "$tree/usr/games/vortanox"
find "$tree" -type d -exec chmod 0755 {} +
find "$tree" -type f -exec chmod 0644 {} +
chmod 0755 "$tree/usr/games/vortanox"
mkdir "$tree/DEBIAN"
files=$(cd "$tree"; find usr -type f | LC_ALL=C sort)
(cd "$tree"; echo "$files" | xargs md5sum) >"$tree/DEBIAN/md5sums"
# dpkg-shlibdeps reads the binary's needs from the package's shared
# libraries; it wants a debian/control, which a plain one gives.
mkdir -p "$build/shlibs/debian"
printf 'Source: vortanox\n\nPackage: vortanox\nArchitecture: any\n' \
  >"$build/shlibs/debian/control"
depends=$(cd "$build/shlibs"; dpkg-shlibdeps -O "$tree/usr/games/vortanox")
depends=${depends#shlibs:Depends=}
version=$(dpkg-parsechangelog -l packaging/debian/changelog -SVersion)
arch=$(dpkg --print-architecture)
size=$(du -k -s --apparent-size --exclude=DEBIAN "$tree" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@DEPENDS@/$depends/" \
  -e "s/@INSTALLED_SIZE@/$size/" packaging/debian/control.in >"$tree/DEBIAN/control"
chmod 0644 "$tree/DEBIAN/control" "$tree/DEBIAN/md5sums"
find "$tree" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
deb=$build/vortanox_${version}_$arch.deb
dpkg-deb --root-owner-group -Zgzip -z9 --build "$tree" "$deb" >/dev/null
echo "$deb"
