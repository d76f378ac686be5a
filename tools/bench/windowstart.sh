#!/usr/bin/env bash
# Kelvane.exe from process start to its first painted window (the page area
# drawn on the screen) and its idle working set, in a fresh prefix with the
# wineserver, the benchmark and the program pinned to one CPU, on a display
# of its own. The first run is cold and left out of the medians.
#   tools/bench/windowstart.sh [runs, default 6]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
cpu="${KV_BENCH_CPU:-0}"
runs="${1:-6}"
cmake --build "$build" --target Kelvane bench_windowstart kv_data_files >/dev/null

export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;winedbg.exe=d;mscoree=;mshtml="
export WINELOADER=/usr/lib/wine/wine64
wine=/usr/lib/wine/wine64
if [ ! -f "$build/wine/template/system.reg" ]; then
  "$build/wine-prefix" setup >/dev/null
  "$build/wine-prefix" stop >/dev/null
fi
export WINEPREFIX="$build/wine/bench-window"
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
cp -a "$build/wine/template" "$WINEPREFIX"
dest="$WINEPREFIX/drive_c/Program Files/Kelvane"
mkdir -p "$dest"
cp -r "$build/dist/." "$dest/"

fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
xvfb=$!
read -r number < "$fifo"
rm -f "$fifo"
export DISPLAY=":$number"
finish() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
}
trap finish EXIT
setsid taskset -c "$cpu" wineserver -p </dev/null >/dev/null 2>&1
taskset -c "$cpu" "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
taskset -c "$cpu" "$wine" "$build/bench/bench_windowstart.exe" 'C:\Program Files\Kelvane\Kelvane.exe' "$runs"
