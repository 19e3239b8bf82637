#!/usr/bin/env bash
# tools/install_desktop.sh in a scratch home with a recording systemctl: the launcher, the reminder
# timer and its service (which runs the real game binary), and --uninstall taking them all away.
#
#   tests/install/install_desktop_test.sh SOURCE_DIR GAME_BINARY
set -euo pipefail
src=$1
game=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "install_desktop_test: $*" >&2; exit 1; }

export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
export XDG_STATE_HOME="$scratch/state" DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus"
mkdir -p "$HOME" "$scratch/bin"
ln -s "$game" "$scratch/bin/catjar"
cat > "$scratch/bin/systemctl" <<'FAKE'
#!/usr/bin/env bash
echo "$*" >> "$SYSTEMCTL_LOG"
[[ -z "${SYSTEMCTL_FAILS:-}" ]]
FAKE
chmod +x "$scratch/bin/systemctl"
export PATH="$scratch/bin:$PATH" SYSTEMCTL_LOG="$scratch/systemctl.log"
units="$XDG_CONFIG_HOME/systemd/user"

"$src/tools/install_desktop.sh" --reminders > "$scratch/out.log"
[[ -f "$XDG_DATA_HOME/applications/catjar.desktop" ]] || fail "no launcher"
grep -qx 'OnCalendar=hourly' "$units/catjar-reminders.timer" || fail "the timer is not hourly"
grep -qx 'WantedBy=timers.target' "$units/catjar-reminders.timer" || fail "the timer is not enabled by timers.target"
exec_line=$(sed -n 's/^ExecStart=//p' "$units/catjar-reminders.service")
[[ "$exec_line" == "\"$scratch/bin/catjar\" --deliver-reminders" ]] || fail "ExecStart is $exec_line"
grep -qx -- '--user enable --now catjar-reminders.timer' "$SYSTEMCTL_LOG" || fail "timer not enabled: $(cat "$SYSTEMCTL_LOG")"

# What the timer runs: nothing due on a fresh profile, no bus, a summary line, exit 0.
out=$(eval "$exec_line") || fail "the timer's command failed: $out"
[[ "$out" == "catjar: reminders: 0 due, 0 shown: none due" ]] || fail "the timer's command said: $out"

"$src/tools/install_desktop.sh" --uninstall > "$scratch/out.log"
[[ ! -e "$units/catjar-reminders.timer" && ! -e "$units/catjar-reminders.service" ]] || fail "units left behind"
[[ ! -e "$XDG_DATA_HOME/applications/catjar.desktop" ]] || fail "launcher left behind"
grep -qx -- '--user disable --now catjar-reminders.timer' "$SYSTEMCTL_LOG" || fail "timer not disabled"

# No user manager to talk to: the units are written and the script says how to enable them.
SYSTEMCTL_FAILS=1 "$src/tools/install_desktop.sh" --reminders > "$scratch/out.log" 2>&1 || fail "failed without a user manager"
grep -q 'systemctl --user enable --now catjar-reminders.timer' "$scratch/out.log" || fail "no hint: $(cat "$scratch/out.log")"
[[ -f "$units/catjar-reminders.timer" ]] || fail "no timer written without a user manager"
echo "install_desktop_test: ok"
