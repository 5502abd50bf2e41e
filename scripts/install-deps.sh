#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, if any is missing.
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config ccache
    libgtest-dev googletest libbenchmark-dev
    qt6-base-dev qt6-serialport-dev libxlsxwriter-dev
    xvfb xauth fonts-liberation fonts-wqy-microhei
    python3 python3-openpyxl python3-pyvisa python3-pyvisa-py python3-numpy python3-pytest
    clang-14 libfuzzer-14-dev libcli11-dev nlohmann-json3-dev
    libsqlite3-dev libpq-dev postgresql-15
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
