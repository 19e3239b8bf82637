#!/usr/bin/env bash
# Packages the build tree, unpacks the .deb into a scratch root, makes the tree read-only and starts
# the installed game headless with a fresh home: it must find its data beside itself, write only to
# the XDG directories, and name in its package every library it links and every font it opens.
#
#   tests/install/package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }

deb=$("$src/tools/package.sh" --build-dir "$build" --out "$scratch/out" 2>"$scratch/package.log" | sed -n 's/^package: //p')
[ -f "$deb" ] || { cat "$scratch/package.log" >&2; fail "no package was made"; }

# Every dependency is a real Debian package, and those the build links are among them.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-image-2.0-0 libsdl2-mixer-2.0-0 libbox2d2 libsqlite3-0 \
    fonts-noto-color-emoji fonts-quicksand; do
    grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
IFS=',' read -ra items <<<"$depends"
for item in "${items[@]}"; do
    name=$(awk '{print $1}' <<<"$item")
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" ||
        fail "dependency $name is not an installed Debian package here"
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/catjar usr/share/applications/catjar.desktop \
    usr/share/metainfo/io.github.catjar.catjar.metainfo.xml usr/share/man/man6/catjar.6.gz \
    usr/share/icons/hicolor/48x48/apps/catjar.png usr/share/icons/hicolor/256x256/apps/catjar.png \
    usr/share/catjar/data/skins.json usr/share/catjar/assets/sounds/index.json usr/share/catjar/dist/catjar.png; do
    [ -e "$root/$f" ] || fail "the package lacks /$f"
done
zcat "$root/usr/share/man/man6/catjar.6.gz" | grep -qF 'save\-dir' || fail "the manual page lacks the options"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.catjar.catjar.metainfo.xml" >/dev/null ||
    fail "the installed metainfo does not validate"

# A moved, read-only copy of the install, run by a player with an empty home.
mv "$root/usr" "$scratch/moved"
chmod -R a-w "$scratch/moved"
home="$scratch/home"
mkdir -p "$home"
game="$scratch/moved/bin/catjar"
"$game" --version | grep -Eq '^catjar [0-9]+\.[0-9]+\.[0-9]+ \(revision [^)]+\)$' || fail "--version: $("$game" --version)"
env -i HOME="$home" PATH=/usr/bin:/bin SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$game" --headless --autoplay --seconds 20 --seed 7 --log-level debug >"$scratch/run.out" 2>"$scratch/run.err" ||
    { tail -20 "$scratch/run.err" >&2; fail "the installed game did not run"; }
grep -q '"drops":[1-9]' "$scratch/run.out" || fail "the installed game did not play: $(cat "$scratch/run.out")"
grep -q "PATHS: installed data in $scratch/moved/bin/../share/catjar;" "$home/.local/state/catjar/catjar.log" ||
    fail "the installed game did not read its own data: $(grep PATHS "$home/.local/state/catjar/catjar.log")"
if grep -E '^\S+ \S+ \[(warning|error)\]' "$home/.local/state/catjar/catjar.log" | grep -Ei 'data|asset|sound|font'; then
    fail "the installed game could not read some of its files"
fi
[ -f "$home/.local/share/catjar/save.db" ] || fail "no save store under XDG_DATA_HOME's default"
echo "package_test: $(basename "$deb") installs, runs from a moved read-only tree and plays"
