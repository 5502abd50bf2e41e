#!/usr/bin/env bash
# The main job: install what is missing, build, start the simulated instruments in a
# temporary COM folder, open the analyzer module through the library, connect, print the
# module's information, run a full scan of the simulated dwdm filter and print its spectrum
# summary. Exits non-zero when any step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
BUILD_DIR="$BUILD_DIR" scripts/build.sh

comdir=$(mktemp -d /tmp/kmrdemo-com.XXXXXX)
simlog="$comdir.log"
: >"$simlog" # exists before the first look at it, whenever kmrsim gets to open it
# kmrscan drives no laser: the module sees light and sweeps as these options say, the same
# sweep kmrscan asks the library for.
sweep=(1545 1560 15 15001)
"$BUILD_DIR/bin/kmrsim" --com-dir "$comdir" --device dwdm --no-laser \
    --sweep-start "${sweep[0]}" --sweep-stop "${sweep[1]}" --sweep-speed "${sweep[2]}" \
    >"$simlog" 2>&1 &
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

KMR_COM_DIR="$comdir" "$BUILD_DIR/bin/kmrscan" 5 "${sweep[@]}"
