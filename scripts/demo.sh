#!/usr/bin/env bash
# The main job: install what is missing, build, start the simulated analyzer module and
# laser (a dwdm filter as the device under test) in a temporary COM folder, and
#  - with a display: open the operator program kmrdemo against them (module on COM6, laser
#    on COM7); the simulators stop when the program is closed;
#  - without a display (or with `scripts/demo.sh scan`): script the library directly —
#    open the module, connect, print its information, run a full scan of the dwdm filter
#    and print the spectrum summary. Exits non-zero when any step fails.
#   scripts/demo.sh [gui|scan]
set -euo pipefail
mode=${1:-auto}
if [ "$mode" = auto ]; then
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then mode=gui; else mode=scan; fi
fi
case "$mode" in gui | scan) ;; *) echo "usage: scripts/demo.sh [gui|scan]" >&2; exit 2 ;; esac
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
BUILD_DIR="$BUILD_DIR" scripts/build.sh

comdir=$(mktemp -d /tmp/kmrdemo-com.XXXXXX)
simlog="$comdir.log"
: >"$simlog" # exists before the first look at it, whenever kmrsim gets to open it
if [ "$mode" = gui ]; then
    # The operator program drives the simulated laser itself.
    simargs=(--device dwdm)
else
    # kmrscan drives no laser: the module sees light and sweeps as these options say, the
    # same sweep kmrscan asks the library for.
    sweep=(1545 1560 15 15001)
    simargs=(--device dwdm --no-laser
        --sweep-start "${sweep[0]}" --sweep-stop "${sweep[1]}" --sweep-speed "${sweep[2]}")
fi
"$BUILD_DIR/bin/kmrsim" --com-dir "$comdir" "${simargs[@]}" >"$simlog" 2>&1 &
simpid=$!
cleanup() {
    kill "$simpid" 2>/dev/null || true
    wait "$simpid" 2>/dev/null || true
    rm -rf "$comdir" "$simlog"
}
trap cleanup EXIT

for _ in $(seq 100); do
    grep -q '^kmrsim ready' "$simlog" && break
    kill -0 "$simpid" 2>/dev/null || { cat "$simlog" >&2; echo "kmrsim did not start" >&2; exit 1; }
    sleep 0.1
done
grep -q '^kmrsim ready' "$simlog" || { echo "kmrsim did not report ready" >&2; exit 1; }
grep '^kmrsim ready' "$simlog"

if [ "$mode" = gui ]; then
    echo "Starting kmrdemo: set the analyzer port (COM6), connect, open the laser (COM7), switch it on, sweep, measure."
    KMR_COM_DIR="$comdir" "$BUILD_DIR/bin/kmrdemo"
else
    echo "No display: running the scripted scan (kmrscan). With a display, this opens kmrdemo."
    KMR_COM_DIR="$comdir" "$BUILD_DIR/bin/kmrscan" 5 "${sweep[@]}"
fi
