#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan + float-cast-overflow) in build-fuzz/
# and runs each from its seed corpus for FUZZ_SECONDS (default 30). Fails when any target
# reports a crash, a sanitizer finding, a leak or an input that runs too long; the input
# that did it is kept in build-fuzz/artifacts/. FUZZ_TARGETS="fuzz_a fuzz_b" runs a subset.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}

cmake -S . -B "$BUILD_DIR" -G Ninja -DLUMAVO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"

# Target and the longest input it is given: a whole frame for the reader, a whole table
# for the calibration, a file of 1024 clock lines; libFuzzer's default elsewhere.
declare -A max_len=(
    [fuzz_frame_reader]=24000
    [fuzz_frame_assembler]=24000
    [fuzz_reply_parser]=24000
    [fuzz_calibration_table]=32800
    [fuzz_fclk_file]=8300
    [fuzz_sample_data]=24000
    [fuzz_laser_reply]=4096
    [fuzz_spectrum_analysis]=16384
    [fuzz_scpi_session]=65536
)
targets=(${FUZZ_TARGETS:-${!max_len[@]}})

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/.ci/lsan.supp}
mkdir -p "$BUILD_DIR/artifacts" "$BUILD_DIR/fuzz-logs"
failed=()
for t in $(printf '%s\n' "${targets[@]}" | sort); do
    # New inputs go to the build folder's corpus; the seeds in the repository stay as they are.
    work="$BUILD_DIR/fuzz-corpus/$t"
    mkdir -p "$work"
    log="$BUILD_DIR/fuzz-logs/$t.log"
    if "$BUILD_DIR/bin/$t" "$work" "fuzz/corpus/$t" -max_total_time="$FUZZ_SECONDS" \
        -max_len="${max_len[$t]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$BUILD_DIR/artifacts/$t-" >"$log" 2>&1; then
        echo "$t: $(grep -m1 -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" || echo done)"
    else
        echo "$t: FAILED (log $log)"
        grep -E 'ERROR|runtime error|SUMMARY|Test unit written' "$log" | head -8 || true
        failed+=("$t")
    fi
done
if ((${#failed[@]})); then
    echo "fuzzing found problems in: ${failed[*]}"
    exit 1
fi
echo "fuzzing: ${#targets[@]} targets, ${FUZZ_SECONDS} s each, nothing found"
