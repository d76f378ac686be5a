#!/usr/bin/env bash
# Builds and runs the whitelist benchmark under Wine. The timed loops make
# no system calls, so the wineserver does not take part in the figures.
# Arguments go to the program: [subjects] [extra items] [baseline subjects].
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
"$root/tools/build.sh" >/dev/null
cmake --build "$build" --target bench_whitelist >/dev/null
"$build/wine-run" "$build/bench/bench_whitelist.exe" "$@" </dev/null
