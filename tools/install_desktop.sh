#!/usr/bin/env bash
# Adds CatJar to the desktop's application menu for this user: the launcher and its icon under
# $XDG_DATA_HOME (default ~/.local/share). The launcher runs the catjar on PATH when there is
# one, else this checkout's ./play (which builds the game first).
#
#   tools/install_desktop.sh              install (again)
#   tools/install_desktop.sh --uninstall  remove both files
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DATA=${XDG_DATA_HOME:-}
[[ "$DATA" == /* ]] || DATA="$HOME/.local/share"
DESKTOP="$DATA/applications/catjar.desktop"
ICON="$DATA/icons/hicolor/256x256/apps/catjar.png"

refresh() {
    command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database -q "$DATA/applications" || true
    command -v gtk-update-icon-cache >/dev/null 2>&1 && gtk-update-icon-cache -q -t "$DATA/icons/hicolor" || true
}

if [[ "${1:-}" == "--uninstall" ]]; then
    rm -f "$DESKTOP" "$ICON"
    refresh
    echo "install_desktop: removed $DESKTOP and $ICON"
    exit 0
fi

[[ -f "$ROOT/dist/catjar.png" ]] || python3 "$ROOT/tools/make_icon.py"
if command -v catjar >/dev/null 2>&1; then
    exec_line="catjar"
else
    exec_line="\"$ROOT/play\""
fi
install -D -m 644 "$ROOT/dist/catjar.png" "$ICON"
mkdir -p "$(dirname "$DESKTOP")"
sed "s|^Exec=.*|Exec=$exec_line|" "$ROOT/dist/catjar.desktop" > "$DESKTOP"
chmod 644 "$DESKTOP"
refresh
echo "install_desktop: $DESKTOP runs $exec_line; icon $ICON"
