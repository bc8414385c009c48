#!/usr/bin/env bash
# Every download of a release, as its players get it (run as root, or where
# user namespaces let anyone make an empty root):
# - the checksums hold, and the Windows manifests match the zip;
# - the Linux x86-64 game is static, and plays every transcript and answers
#   its arguments in an empty root (a folder holding the game alone);
# - the Linux ARM game is static too, and plays every transcript, answers its
#   arguments and pauses on a terminal under qemu's user-mode emulator;
# - the Windows zip's texts end their lines in CR LF, and its game plays
#   under wine (where wine is installed);
# - the Debian package is lintian-clean and its game plays;
# - the site holds the page.
#
#   tests/release_test.sh <release folder> [host build folder]
#
# The host build folder (build/ unless named) has the game's texts for the
# terminal tests.
set -Eeuo pipefail
cd "$(dirname "$0")/.."
release=$(cd "$1"; pwd)
texts=$(cd "${2:-build}"; pwd)/tests/game_texts.json
export VORTANOX_TEXTS=$texts
version=$(sed -n 's/^project(vortanox VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# play_all <game> <runner> [crlf]: every transcript, by the helper that plays
# them all, then the arguments.
play_all() {
  local script name scripts=(tests/transcripts/*.in)
  for script in "${scripts[@]}"; do
    name=$(basename "$script" .in)
    cmake -DGAME="$1" "-DEMULATOR=$2" -DSCRIPT="$script" \
      -DEXPECTED="tests/transcripts/$name.out" -DACTUAL="$work/actual" \
      -DEOL="${3:-}" -P tests/run_transcript.cmake
  done
  cmake -DGAME="$1" "-DEMULATOR=$2" -DVERSION="$version" \
    -DHELP=tests/transcripts/help.out -DSCRIPT=tests/transcripts/road-of-one-game.in \
    -DEOL="${3:-}" -P tests/arguments_test.cmake
  echo "${#scripts[@]} transcripts and the arguments, to the letter"
}

# no_interpreter <game>: a static game asks for no dynamic loader.
no_interpreter() {
  if readelf --program-headers "$1" | grep -q INTERP; then
    echo "$1 asks for a dynamic loader"
    exit 1
  fi
  readelf --file-header "$1" | grep -E 'Machine:'
}

echo "== checksums"
(cd "$release"; sha256sum --check SHA256SUMS)
node packaging/manifests.mjs check "$release"

echo "== Linux x86-64, in an empty root"
tar -xzf "$release/vortanox-$version-linux-x86_64.tar.gz" -C "$work"
unpacked=$work/vortanox-$version-linux-x86_64
ls "$unpacked"
no_interpreter "$unpacked/vortanox"
ldd "$unpacked/vortanox" 2>&1 | tee "$work/ldd" || true
grep -qE 'statically linked|not a dynamic executable' "$work/ldd"
empty=$work/empty-root
mkdir "$empty"
cp "$unpacked/vortanox" "$empty/"
if [ "$(id -u)" = 0 ]; then
  play_all /vortanox "chroot $empty"
else
  play_all /vortanox "unshare --map-root-user --root=$empty"
fi

echo "== Linux aarch64, under qemu-aarch64-static"
tar -xzf "$release/vortanox-$version-linux-aarch64.tar.gz" -C "$work"
unpacked=$work/vortanox-$version-linux-aarch64
no_interpreter "$unpacked/vortanox"
play_all "$unpacked/vortanox" qemu-aarch64-static
python3 tests/one_key_test.py qemu-aarch64-static "$unpacked/vortanox"
python3 tests/output_gone_test.py qemu-aarch64-static "$unpacked/vortanox"

echo "== Windows"
need_crlf() {
  if [ "$(grep -c $'\r$' "$1")" != "$(wc -l <"$1")" ]; then
    echo "$1 has a line that does not end in CR LF"
    exit 1
  fi
}
unzip -q "$release/vortanox-$version-win64.zip" -d "$work"
unpacked=$work/vortanox-$version-win64
(cd "$work"; find "vortanox-$version-win64" | sort)
need_crlf "$unpacked/README.txt"
need_crlf "$unpacked/LICENSE.txt"
if command -v wine >/dev/null; then
  play_all "$unpacked/vortanox.exe" wine crlf
else
  echo "wine is not installed: the Windows game was not played"
fi

echo "== Debian package"
deb=$release/vortanox_${version}_amd64.deb
lintian --fail-on error,warning "$deb"
dpkg -x "$deb" "$work/deb"
cmake -DGAME="$work/deb/usr/games/vortanox" -DSCRIPT=tests/transcripts/road-of-one-game.in \
  -DEXPECTED=tests/transcripts/road-of-one-game.out -DACTUAL="$work/actual" \
  -P tests/run_transcript.cmake
echo "the package's game plays the road of one game"

echo "== the site"
tar -xzf "$release/vortanox-$version-site.tar.gz" -C "$work"
for file in index.html vortanox.js vortanox.wasm sw.js LICENSES.txt; do
  test -s "$work/vortanox-$version-site/$file"
done
echo "the site holds the page, the game, the worker and the notices"
echo "every download is as its players get it"
