#!/usr/bin/env bash
# Installs what the build needs (Debian 12), builds, and runs every test twice:
# a normal build, and one under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
install_packages "${TEST_PACKAGES[@]}"

jobs=$(nproc)
# Where ccache is installed, rebuilds in any clone of the project share its cache.
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G "Unix Makefiles" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DBUILD_TESTING=ON "${launcher[@]}" "$@"
    cmake --build "$dir" -j"$jobs"
    (cd "$dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")
}

run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_BENCH=ON
run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON

# A short fuzz run of every reader, when clang's libFuzzer runtime is there.
if [ "$(id -u)" -eq 0 ]; then install_packages "${FUZZ_PACKAGES[@]}" || true; fi
probe=$(mktemp -d)
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/probe.cpp"
if clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
    rm -rf "$probe"
    TARNWICK_FUZZ_JOBS=$jobs fuzz/run.sh "${TARNWICK_FUZZ_SMOKE_SECONDS:-30}"
else
    rm -rf "$probe"
    echo "Fuzz smoke skipped: clang++ with libFuzzer (packages clang, libclang-rt-14-dev) is not available."
fi
