#!/usr/bin/env bash
# Follow-up benchmark: the rescan after a repair against a full scan, on the
# full-scan benchmark's synthetic registry (about 190,000 keys at scale 1.0,
# fixed seed). Builds, makes a fresh prefix (a copy of the test template),
# fills it, installs the installable folder and runs, in one process: a full
# scan, the repair of everything found, and the follow-up of that repair.
# Each is reported with its wall time, the CPU time of the program and of the
# wineserver (the machine is shared: CPU time is the steadier figure), and
# its native registry requests. Program and wineserver share one CPU.
#   tools/bench/followup.sh [SEED [SCALE]]       KV_BENCH_CPU chooses the CPU (default 0)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
cpu="${KV_BENCH_CPU:-0}"
seed="${1:-20240607}"
scale="${2:-1.0}"
# Only what it runs, once the build tree is configured.
if [ -f "$build/build.ninja" ]; then
  cmake --build "$build" --target KelvaneCmd kv_data_files bench_fullscan bench_followup >/dev/null
else
  "$root/tools/build.sh" >/dev/null
fi

export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;winedbg.exe=d;mscoree=;mshtml="
export WINELOADER=/usr/lib/wine/wine64
wine=/usr/lib/wine/wine64

if [ ! -f "$build/wine/template/system.reg" ]; then
  "$build/wine-prefix" setup >/dev/null
  "$build/wine-prefix" stop >/dev/null
fi
export WINEPREFIX="$build/wine/bench-followup"
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
cp -a "$build/wine/template" "$WINEPREFIX"
stop_server() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_server EXIT
# In the foreground, so that its pid is known and its CPU time can be read.
setsid taskset -c "$cpu" wineserver -f -p </dev/null >/dev/null 2>&1 &
server=$!
taskset -c "$cpu" "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true

dest="$WINEPREFIX/drive_c/Program Files/Kelvane"
mkdir -p "$dest"
cp -r "$build/dist/." "$dest/"
cp "$build/bench/bench_fullscan.exe" "$build/bench/bench_followup.exe" "$dest/"
pinned() { taskset -c "$cpu" "$wine" "$@" </dev/null; }
cd "$WINEPREFIX/drive_c"

pinned 'C:\Program Files\Kelvane\bench_fullscan.exe' generate "$seed" "$scale"
pinned 'C:\Program Files\Kelvane\bench_followup.exe' measure "$server"
