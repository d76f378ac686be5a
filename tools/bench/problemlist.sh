#!/usr/bin/env bash
# The problem list with 30,000 problems in 15 groups (20,000 in one), texts
# from the results page's builder, under Xvfb, pinned to one CPU:
#   tools/bench/problemlist.sh
# Builds only what it needs. KV_BENCH_CPU chooses the CPU (default 0).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
cpu="${KV_BENCH_CPU:-0}"
cmake --build "$build" --target bench_problemlist -j2 >/dev/null

export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;winedbg.exe=d;mscoree=;mshtml="
export WINELOADER=/usr/lib/wine/wine64
wine=/usr/lib/wine/wine64
if [ ! -f "$build/wine/template/system.reg" ]; then
  "$build/wine-prefix" setup >/dev/null
  "$build/wine-prefix" stop >/dev/null
fi
export WINEPREFIX="$build/wine/bench-problemlist"
rm -rf "$WINEPREFIX"
cp -a "$build/wine/template" "$WINEPREFIX"

fifo="$(mktemp -u)"
mkfifo "$fifo"
setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
xvfb=$!
read -r display <"$fifo"
rm -f "$fifo"
export DISPLAY=":$display"
stop() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
}
trap stop EXIT
setsid taskset -c "$cpu" wineserver -p </dev/null >/dev/null 2>&1
taskset -c "$cpu" "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
taskset -c "$cpu" "$wine" "$build/bench/bench_problemlist.exe" "$@"
