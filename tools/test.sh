#!/usr/bin/env bash
# Builds what is missing and runs every test program under Wine.
# Extra arguments go to ctest (for example: -R registry).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
"$root/tools/build.sh"
cd "$build"
ctest --output-on-failure "$@"
