#!/usr/bin/env bash
# Builds the Debian package of CatJar with CPack: the binary, its data and sounds, the .desktop
# launcher, the hicolor icons, the AppStream metainfo and the catjar(6) manual page; dependencies
# are the Debian packages the binary links (dpkg-shlibdeps) plus the fonts it opens.
#
#   tools/package.sh                      configure and build build/package (release), package it
#   tools/package.sh --build-dir DIR      package an existing build tree instead
#   tools/package.sh --out DIR            where the .deb goes (default: DIR of the build)
#
# Install it with `sudo apt install ./catjar_*.deb`; try it without installing with
# `dpkg-deb -x catjar_*.deb ROOT && ROOT/usr/bin/catjar`.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=""
out=""
while [ $# -gt 0 ]; do
    case "$1" in
    --build-dir) build=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "package: unknown argument '$1' (see the top of $0)" >&2; exit 2 ;;
    esac
done

if [ -z "$build" ]; then
    build="$ROOT/build/package"
    "$ROOT/scripts/setup" release >/dev/null
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCATJAR_TESTS=OFF -DCATJAR_BENCH=OFF >/dev/null
    fi
    cmake --build "$build" -j"${JOBS:-$(nproc)}"
fi
out=${out:-$build}
mkdir -p "$out"

appstreamcli validate --no-net --pedantic "$ROOT/dist/catjar.metainfo.xml" >&2
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$ROOT/dist/catjar.desktop" >&2
fi

(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls -t "$out"/catjar_*.deb | head -n 1)
echo "package: $deb"
dpkg-deb -f "$deb" Package Version Depends >&2
