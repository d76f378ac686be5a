#!/usr/bin/env bash
# Builds what is missing and runs every test program under Wine.
# Extra arguments go to ctest (for example: -R registry).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
"$root/tools/build.sh"
cd "$build"
# A test program that fails is run once more: Wine's services (the task
# scheduler service reading its job files, a loaded wineserver) make a run fail
# now and then. Both runs' output stays in the log.
ctest --output-on-failure --repeat until-pass:2 "$@"
