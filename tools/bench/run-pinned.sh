#!/usr/bin/env bash
# Runs build/bench/bench_<name>.exe under Wine in a fresh prefix of its own
# (a copy of the test template), with the wineserver and the program pinned
# to one CPU: Wine's cost is mostly requests to the wineserver, which are
# cheap only when both share a CPU.
#   tools/bench/run-pinned.sh <name> [program arguments...]
# KV_BENCH_CPU chooses the CPU (default 0).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
cpu="${KV_BENCH_CPU:-0}"
name="$1"
shift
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
taskset -c "$cpu" "$wine" "$build/bench/bench_$name.exe" "$@"
