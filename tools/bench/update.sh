#!/usr/bin/env bash
# A large download over loopback through SanquorLight.dll (the test copy,
# signed with the test key pair) against a bare WinHTTP read loop, with the
# library's private memory during the transfer.
#   tools/bench/update.sh [size in MB, default 100] [runs, default 3]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
size="${1:-100}"
runs="${2:-3}"
"$root/tools/build.sh" >/dev/null
cmake --build "$build" --target bench_update SanquorLightTest >/dev/null

work="$build/bench/update"
mkdir -p "$work/source"
if [ ! -f "$work/source/big.bin" ] || [ "$(stat -c %s "$work/source/big.bin")" -ne $((size * 1024 * 1024)) ]; then
  head -c $((size * 1024 * 1024)) /dev/urandom > "$work/source/big.bin"
fi
rm -rf "$work/release"
python3 "$root/tools/update-server/release.py" --key "$build/tests/suite-keys/key.pem" --out "$work/release" \
        --file BENCH "$work/source/big.bin"
python3 "$root/tools/update-server/server.py" --root "$work" --port-file "$work/port" --time-limit 900 \
        --log "$work/server.log" --daemon
trap 'python3 "$root/tools/update-server/fixture.py" stop "$work"' EXIT
port="$(cat "$work/port")"

"$build/wine-prefix" setup >/dev/null
# The library reads its service address from its brand's machine key.
"$build/wine-run" reg add 'HKLM\SOFTWARE\KelvaneSuiteTest\KVREG' /v UpdateURL /d "http://127.0.0.1:$port/ok/release" /f >/dev/null 2>&1
"$build/wine-run" reg add 'HKLM\SOFTWARE\KelvaneSuiteTest\KVREG' /v UpdateTimeout /d 30 /f >/dev/null 2>&1
lib='C:\KelvaneBench\lib'
mkdir -p "$build/wine/prefix/drive_c/KelvaneBench/lib"
cp "$build/tests/suite-dll/SanquorLight.dll" "$build/tests/suite-dll/Sanquor.cts" "$build/wine/prefix/drive_c/KelvaneBench/lib/"
"$build/wine-run" "$build/bench/bench_update.exe" "http://127.0.0.1:$port/ok/release" "$lib" big.bin BENCH "$runs" </dev/null
