#!/usr/bin/env bash
# Full-scan benchmark. Builds, makes a fresh prefix (a copy of the test
# template), fills it with a synthetic registry of about 190,000 keys and the
# files it names (fixed seed), installs the installable folder into it, and
# reports from one run:
#   - keys and values in the prefix,
#   - the floor: a bare native walk of HKLM and HKCU, and the same walk with
#     one GetFileAttributesW per path-like string value,
#   - KelvaneCmd scan --category all: time, time per 1,000 keys, peak memory,
#     and the ratio scan / floor with file checks,
#   - where the time goes: each category scanned alone, with its registry
#     requests, keys opened, string values read and file-system calls.
# The program and the wineserver share one CPU for every timing (Wine's cost
# is mostly requests to the wineserver, cheap only on the same CPU).
#   tools/bench/fullscan.sh [SEED [SCALE]]       KV_BENCH_CPU chooses the CPU (default 0)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
cpu="${KV_BENCH_CPU:-0}"
seed="${1:-20240607}"
scale="${2:-1.0}"
"$root/tools/build.sh" >/dev/null

export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;winedbg.exe=d;mscoree=;mshtml="
export WINELOADER=/usr/lib/wine/wine64
wine=/usr/lib/wine/wine64

if [ ! -f "$build/wine/template/system.reg" ]; then
  "$build/wine-prefix" setup >/dev/null
  "$build/wine-prefix" stop >/dev/null
fi
export WINEPREFIX="$build/wine/bench-fullscan"
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
cp -a "$build/wine/template" "$WINEPREFIX"
stop_server() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_server EXIT
setsid taskset -c "$cpu" wineserver -p </dev/null >/dev/null 2>&1
taskset -c "$cpu" "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true

# Installed as a user would have it; the benchmark program beside it finds
# the installation description there.
dest="$WINEPREFIX/drive_c/Program Files/Kelvane"
mkdir -p "$dest"
cp -r "$build/dist/." "$dest/"
cp "$build/bench/bench_fullscan.exe" "$dest/"
bench='C:\Program Files\Kelvane\bench_fullscan.exe'
program='C:\Program Files\Kelvane\KelvaneCmd.exe'
pinned() { taskset -c "$cpu" "$wine" "$@" </dev/null; }
cd "$WINEPREFIX/drive_c" # a working folder on a drive of the prefix

pinned "$bench" generate "$seed" "$scale"
# Machines are shared: floor and scan take turns, and each keeps its best
# time, so that a burst of other work hits both alike and is left out.
rounds="${KV_BENCH_ROUNDS:-2}"
results=""
for round in $(seq "$rounds"); do
  floor="$(pinned "$bench" floor)"
  echo "$floor"
  scan="$(pinned "$bench" run 'C:\scan.json' "$program" scan --category all --json)"
  echo "$scan"
  results="$results$floor"$'\n'"$scan"$'\n'
done
problems="$(grep -o '"total":[0-9]*' "$WINEPREFIX/drive_c/scan.json" | cut -d: -f2)"
pinned "$bench" profile

echo
echo "$results" | awk -v problems="${problems:-?}" '
  function min(a, b) { return a == "" || b < a ? b : a }
  /^floor walk:/ { keys = $3; values = $5; bare = min(bare, $(NF-1)) }
  /^floor walk with file checks:/ { files = min(files, $(NF-1)) }
  /^run:/ {
    ++runs; split($0, s, ", "); t = s[2]; sub(/ s$/, "", t); scan = min(scan, t + 0)
    m = s[3]; sub(/peak working set /, "", m); sub(/ MB/, "", m); memory = m + 0 > memory ? m + 0 : memory
  }
  END {
    printf "Summary (best of %d rounds)\n", runs
    printf "  keys and values in the prefix:        %d keys, %d values\n", keys, values
    printf "  floor walk:                           %.2f s\n", bare
    printf "  floor walk with file checks:          %.2f s\n", files
    printf "  full scan (scan --category all):      %.2f s, %s problems\n", scan, problems
    printf "  scan time per 1,000 keys:             %.1f ms\n", scan * 1000000 / keys
    printf "  peak memory of the scan:              %.1f MB (working set)\n", memory
    printf "  scan / floor with file checks:        %.2f (target: at most 2)\n", scan / files
    printf "  scan / bare floor:                    %.2f\n", scan / bare
  }'
