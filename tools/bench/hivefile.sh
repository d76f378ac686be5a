#!/usr/bin/env bash
# Speed of the hive-file check on a hive written by hivex (made once, about
# 150 MB for the default 120), for example:
#   tools/bench/hivefile.sh [megabytes=120] [runs=5]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
mb="${1:-120}"
runs="${2:-5}"
dir="$build/bench/hives-$mb"
if [ ! -f "$dir/large.hiv" ]; then
  /usr/bin/python3 "$root/tools/hive-fixtures/make_hives.py" "$dir" --large-mb "$mb" >/dev/null
fi
# The bench prefix has no drive for the build tree: Wine's \\?\unix\ form reaches it.
file="\\\\?\\unix${dir//\//\\}\\large.hiv"
exec "$root/tools/bench/run-pinned.sh" hivefile "$file" "$runs"
