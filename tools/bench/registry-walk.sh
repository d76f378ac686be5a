#!/bin/sh
# Times a walk of 100,000 registry keys with the iterator chain and with a
# bare native loop. The program and the wineserver are pinned to one CPU:
# unpinned, every registry request costs several times more and the figures
# vary from run to run.
#   tools/bench/registry-walk.sh [groups [keys-per-group]]
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
"$root/tools/build.sh" >/dev/null
"$build/wine-prefix" setup
export WINEPREFIX="$build/wine/prefix"
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
taskset -c 0 setsid wineserver -p </dev/null >/dev/null 2>&1
trap '"$build/wine-prefix" stop' EXIT
taskset -c 0 "$build/wine-run" "$build/bench/bench_registrywalk.exe" "$@"
