#!/usr/bin/env bash
# Benchmark of backup and restore under Wine. Builds, makes a fresh
# prefix for the run (a copy of the test template), pins the wineserver and
# the program to one CPU (Wine's cost is mostly requests to the wineserver,
# which are cheap only when both share a CPU) and runs
# build/bench/bench_backup.exe with the given options, for example:
#   tools/bench/backup.sh 2000 10   (keys, values per key)
# KV_BENCH_CPU chooses the CPU (default 0).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
cpu="${KV_BENCH_CPU:-0}"
"$root/tools/build.sh" >/dev/null

export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;winedbg.exe=d;mscoree=;mshtml="
export WINELOADER=/usr/lib/wine/wine64
wine=/usr/lib/wine/wine64

if [ ! -f "$build/wine/template/system.reg" ]; then
  "$build/wine-prefix" setup >/dev/null
  "$build/wine-prefix" stop >/dev/null
fi
export WINEPREFIX="$build/wine/bench"
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
cp -a "$build/wine/template" "$WINEPREFIX"
ln -sfn "$build/wine/cdrom" "$WINEPREFIX/dosdevices/r:"

stop_server() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_server EXIT
setsid taskset -c "$cpu" wineserver -p </dev/null >/dev/null 2>&1
taskset -c "$cpu" "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
taskset -c "$cpu" "$wine" "$build/bench/bench_backup.exe" "$@"
