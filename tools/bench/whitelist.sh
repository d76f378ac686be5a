#!/usr/bin/env bash
# Builds and runs the whitelist benchmark under Wine, pinned to one CPU
# together with its wineserver (see WINE.md, "Timing under Wine").
# Arguments go to the program: [subjects] [extra items] [baseline subjects].
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
"$root/tools/build.sh" >/dev/null
cmake --build "$build" --target bench_whitelist >/dev/null
if [ ! -d "$build/wine/prefix" ]; then
  "$build/wine-prefix" setup >/dev/null
fi
export WINEPREFIX="$build/wine/prefix"
taskset -c 0 wineserver -p 2>/dev/null || true
taskset -c 0 "$build/wine-run" "$build/bench/bench_whitelist.exe" "$@"
