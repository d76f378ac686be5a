#!/usr/bin/env bash
# Shows the program's window: builds what is missing, installs build/dist/
# into the build's long-lived Wine prefix (build/wine/main, as tools/scan.sh
# does) and starts Kelvane.exe there. With a display (DISPLAY set) the window
# opens on it and the script waits until it is closed; without one, or with
# --shot, it runs on a display of its own (Xvfb), saves a picture of the
# screen after KV_SHOT_DELAY seconds (25: a cold Wine
# start is slow) as build/run-window.png and ends the program.
# Other arguments go to Kelvane.exe:  tools/run-window.sh /page restore
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
shot=0
if [ "${1:-}" = "--shot" ]; then
  shot=1
  shift
fi
[ -n "${DISPLAY:-}" ] || shot=1
"$root/tools/build.sh" >&2
"$build/wine-prefix" main
prefix="$build/wine/main"
dest="$prefix/drive_c/Program Files/Kelvane"
rm -rf "$dest"
mkdir -p "$dest"
cp -r "$build/dist/." "$dest/"
export KV_WINEPREFIX="$prefix"
program='C:\Program Files\Kelvane\Kelvane.exe'

if [ "$shot" = 0 ]; then
  exec "$build/wine-run" "$program" "$@"
fi

# A display of our own; the window's picture is taken from its root window.
fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
xvfb=$!
read -r number < "$fifo"
rm -f "$fifo"
export DISPLAY=":$number"
"$build/wine-run" "$program" "$@" </dev/null >/dev/null 2>&1 &
kelvane=$!
finish() {
  kill "$kelvane" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap finish EXIT
sleep "${KV_SHOT_DELAY:-25}"
import -window root "$build/run-window.png"
echo "$build/run-window.png"
