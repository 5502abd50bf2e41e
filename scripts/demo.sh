#!/usr/bin/env bash
# The main job: install what is missing, build, start the simulated analyzer module and
# laser (a dwdm filter as the device under test) in a temporary COM folder, and
#  - with a display: open the operator program kmrdemo against them (module on COM6, laser
#    on COM7); the simulators stop when the program is closed;
#  - without a display (or with `scripts/demo.sh measure`): the scripted measurement with
#    kmr — a background taken through a thru connection, the simulator switched to the
#    dwdm filter (kmrsim ctl), the filter measured with the background removed and its
#    channel table printed;
#  - with `scripts/demo.sh scan`: the library's C example kmrscan (spectrum summary).
# Exits non-zero when any step fails.
#   scripts/demo.sh [gui|measure|scan]
set -euo pipefail
mode=${1:-auto}
if [ "$mode" = auto ]; then
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then mode=gui; else mode=measure; fi
fi
case "$mode" in gui | measure | scan) ;; *) echo "usage: scripts/demo.sh [gui|measure|scan]" >&2; exit 2 ;; esac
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
elif [ "$mode" = measure ]; then
    # kmr drives the simulated laser; the device starts as a thru connection.
    simargs=(--device thru)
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
elif [ "$mode" = measure ]; then
    echo "No display: running the scripted measurement with kmr. With a display, this opens kmrdemo."
    export KMR_COM_DIR="$comdir"
    kmr="$BUILD_DIR/bin/kmr"
    sweep=(--module COM6 --laser COM7 --start 1545 --stop 1560 --speed 15 --points 20001 --average 4)
    echo "\$ kmr ports"
    "$kmr" ports
    echo "\$ kmr measure ${sweep[*]} --take-background thru.csv   (through a thru connection)"
    "$kmr" measure "${sweep[@]}" --take-background "$comdir/thru.csv"
    echo "\$ kmrsim ctl device dwdm   (the dwdm filter put in)"
    "$BUILD_DIR/bin/kmrsim" ctl --com-dir "$comdir" device dwdm
    echo "\$ kmr measure ${sweep[*]} --background thru.csv --out dwdm.csv"
    "$kmr" measure "${sweep[@]}" --background "$comdir/thru.csv" --out "$comdir/dwdm.csv"
    echo "(dwdm.csv: $(($(grep -vc '^#' "$comdir/dwdm.csv") - 1)) rows under its '#' header)"
else
    echo "No display: running the scripted scan (kmrscan). With a display, this opens kmrdemo."
    KMR_COM_DIR="$comdir" "$BUILD_DIR/bin/kmrscan" 5 "${sweep[@]}"
fi
