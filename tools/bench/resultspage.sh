#!/usr/bin/env bash
# The results page loading every problem of a full scan of the full-scan
# benchmark's synthetic registry (fixed seed): builds, makes a fresh prefix
# (a copy of the test template), fills it, installs the installable folder
# and runs, in one process under Xvfb, the scan and the page's load. Prints
# the load time and the memory the page adds to the scan's own.
# Program and wineserver share one CPU.
#   tools/bench/resultspage.sh [SEED [SCALE]]     KV_BENCH_CPU chooses the CPU (default 0)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
cpu="${KV_BENCH_CPU:-0}"
seed="${1:-20240607}"
scale="${2:-1.0}"
cmake --build "$build" --target kv_data_files bench_fullscan bench_resultspage -j2 >/dev/null

export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;winedbg.exe=d;mscoree=;mshtml="
export WINELOADER=/usr/lib/wine/wine64
wine=/usr/lib/wine/wine64
if [ ! -f "$build/wine/template/system.reg" ]; then
  "$build/wine-prefix" setup >/dev/null
  "$build/wine-prefix" stop >/dev/null
fi
export WINEPREFIX="$build/wine/bench-resultspage"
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

dest="$WINEPREFIX/drive_c/Program Files/Kelvane"
mkdir -p "$dest"
cp -r "$build/dist/." "$dest/"
cp "$build/bench/bench_fullscan.exe" "$build/bench/bench_resultspage.exe" "$dest/"
pinned() { taskset -c "$cpu" "$wine" "$@" </dev/null; }
cd "$WINEPREFIX/drive_c"
pinned 'C:\Program Files\Kelvane\bench_fullscan.exe' generate "$seed" "$scale"
pinned 'C:\Program Files\Kelvane\bench_resultspage.exe'
