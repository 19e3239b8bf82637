#!/usr/bin/env bash
# Adds CatJar to the desktop's application menu for this user: the launcher and its icon under
# $XDG_DATA_HOME (default ~/.local/share). The launcher runs the catjar on PATH when there is
# one, else this checkout's ./play (which builds the game first).
#
#   tools/install_desktop.sh              install (again)
#   tools/install_desktop.sh --reminders  also the daily reminders while the game is closed: a
#                                         systemd user timer that runs `catjar --deliver-reminders`
#                                         every hour (units under $XDG_CONFIG_HOME/systemd/user)
#   tools/install_desktop.sh --uninstall  remove the launcher, the icon and the timer
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DATA=${XDG_DATA_HOME:-}
[[ "$DATA" == /* ]] || DATA="$HOME/.local/share"
CONFIG=${XDG_CONFIG_HOME:-}
[[ "$CONFIG" == /* ]] || CONFIG="$HOME/.config"
DESKTOP="$DATA/applications/catjar.desktop"
ICON="$DATA/icons/hicolor/256x256/apps/catjar.png"
UNITS="$CONFIG/systemd/user"
SERVICE="$UNITS/catjar-reminders.service"
TIMER="$UNITS/catjar-reminders.timer"

refresh() {
    command -v update-desktop-database >/dev/null 2>&1 && update-desktop-database -q "$DATA/applications" || true
    command -v gtk-update-icon-cache >/dev/null 2>&1 && gtk-update-icon-cache -q -t "$DATA/icons/hicolor" || true
}

# systemctl --user, when there is a user manager to talk to; else say what to run later.
user_systemctl() {
    if command -v systemctl >/dev/null 2>&1 && systemctl --user "$@" 2>/dev/null; then
        return 0
    fi
    echo "install_desktop: could not run 'systemctl --user $*' (no user session manager?); run it once you are logged in" >&2
    return 1
}

reminders=0
case "${1:-}" in
--uninstall)
    rm -f "$DESKTOP" "$ICON"
    refresh
    echo "install_desktop: removed $DESKTOP and $ICON"
    if [[ -f "$TIMER" || -f "$SERVICE" ]]; then
        user_systemctl disable --now catjar-reminders.timer || true
        rm -f "$TIMER" "$SERVICE"
        user_systemctl daemon-reload || true
        echo "install_desktop: removed the reminder timer"
    fi
    exit 0
    ;;
--reminders) reminders=1 ;;
"") ;;
*)
    echo "install_desktop: unknown option $1 (--reminders, --uninstall)" >&2
    exit 2
    ;;
esac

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

[[ "$reminders" == 1 ]] || exit 0
# The timer runs the built game itself (./play would build in the background).
if command -v catjar >/dev/null 2>&1; then
    game=$(command -v catjar)
elif [[ -x "$ROOT/build/release/src/catjar" ]]; then
    game="$ROOT/build/release/src/catjar"
else
    echo "install_desktop: no catjar on PATH and no $ROOT/build/release/src/catjar: build it first (./play)" >&2
    exit 1
fi
mkdir -p "$UNITS"
cat > "$SERVICE" <<UNIT
[Unit]
Description=CatJar: show the reminders due in the last hour

[Service]
Type=oneshot
ExecStart="$game" --deliver-reminders
# A click starts the game as a session of its own: it must outlive this run.
KillMode=process
UNIT
cat > "$TIMER" <<UNIT
[Unit]
Description=CatJar: reminders every hour while the game is closed

[Timer]
OnCalendar=hourly
AccuracySec=1s
Persistent=true

[Install]
WantedBy=timers.target
UNIT
chmod 644 "$SERVICE" "$TIMER"
if user_systemctl daemon-reload && user_systemctl enable --now catjar-reminders.timer; then
    echo "install_desktop: reminder timer on ($TIMER runs $game --deliver-reminders every hour)"
else
    echo "install_desktop: reminder timer written to $TIMER; enable it with: systemctl --user enable --now catjar-reminders.timer"
fi
