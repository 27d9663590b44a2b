#!/usr/bin/env bash
# Installs what the build needs (Debian 12), builds, and runs every test twice:
# a normal build, and one under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
install_packages "${TEST_PACKAGES[@]}"

jobs=$(nproc)
run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G "Unix Makefiles" "$@"
    cmake --build "$dir" -j"$jobs"
    (cd "$dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")
}

run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_BENCH=ON
run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON
