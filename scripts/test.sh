#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Extra arguments go to CMake,
# e.g. BUILD_DIR=build-asan scripts/test.sh -DLUMAVO_ASAN=ON
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
BUILD_DIR="$BUILD_DIR" scripts/build.sh "$@"
# The tests mostly wait on serial time-outs, so more jobs than cores is fine.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"${CTEST_JOBS:-4}" ${CTEST_ARGS:-}
