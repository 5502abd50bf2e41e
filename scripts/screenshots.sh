#!/usr/bin/env bash
# Pictures of the operator program's main window, in English and in Chinese, as a person
# sees it: kmrsim stands in for the analyzer and the laser, the program runs under Xvfb and
# walks the guided sequence (port, connection, laser, sweep, device mode). A second walk
# measures a dwdm device with the background removed and shows the results window.
#   scripts/screenshots.sh [build-dir]     (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
cmake --build "$build" --target kmrsim lumavo kmrdemo_screenshot_walk \
    kmrdemo_results_walk >/dev/null

comdir="$(mktemp -d)"
simlog="$comdir/kmrsim.log"
cleanup() {
    [ -n "${simpid:-}" ] && kill "$simpid" 2>/dev/null && wait "$simpid" 2>/dev/null || true
    rm -rf "$comdir"
}
trap cleanup EXIT

"$build/bin/kmrsim" --com-dir "$comdir" >"$simlog" 2>&1 &
simpid=$!
for _ in $(seq 100); do
    grep -q "^kmrsim ready" "$simlog" 2>/dev/null && break
    sleep 0.1
done
grep -q "^kmrsim ready" "$simlog" || { echo "kmrsim did not start:"; cat "$simlog"; exit 1; }

mkdir -p "$root/docs/screenshots"
KMR_COM_DIR="$comdir" xvfb-run -a -s "-screen 0 1400x900x24" \
    "$build/bin/kmrdemo_screenshot_walk" "$root/docs/screenshots" "$build/bin/liblumavo.so"

# Starts its own simulators (a thru connection for the background, then the dwdm device).
xvfb-run -a -s "-screen 0 1400x900x24" \
    "$build/bin/kmrdemo_results_walk" "$root/docs/screenshots" "$build/bin/liblumavo.so"
