#!/usr/bin/env bash
# The main job: builds what is missing, then scans the registry of the
# build's long-lived Wine prefix (build/wine/main, made on first use, without
# drive Z: so that nothing outside the prefix is judged) with KelvaneCmd and
# prints what it finds. Arguments go to "KelvaneCmd scan", for example:
#   tools/scan.sh --json --category AppPaths,Uninstall
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
"$root/tools/build.sh" >&2
"$build/wine-prefix" main
prefix="$build/wine/main"
# Installed as a user would: Wine gives a program started from a host path
# outside every drive no usable folder of its own.
dest="$prefix/drive_c/Program Files/Kelvane"
rm -rf "$dest"
mkdir -p "$dest"
cp -r "$build/dist/." "$dest/"
KV_WINEPREFIX="$prefix" exec "$build/wine-run" 'C:\Program Files\Kelvane\KelvaneCmd.exe' scan "$@"
