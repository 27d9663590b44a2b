#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 60).
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#
# Targets: the *_fuzz.cpp files of this folder (cel, imag, cinepak, stream, big,
# stream_sound, film_index, aiff, anim, sanm, join, picture_input, cue, operafs, chd).
# New inputs and findings go to $TARNWICK_FUZZ_WORK (default /tmp/tarnwick-fuzz), never
# into the committed seeds of fuzz/corpus. $TARNWICK_FUZZ_JOBS targets run at a time
# (default 1). Inputs derived from the development-kit samples seed the run when they are
# beside the project. Exits non-zero when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
    for source in fuzz/*_fuzz.cpp; do
        name=$(basename "$source" _fuzz.cpp)
        targets+=("$name")
    done
fi
work=${TARNWICK_FUZZ_WORK:-/tmp/tarnwick-fuzz}
jobs=${TARNWICK_FUZZ_JOBS:-1}
build=build/fuzz

install_packages "${FUZZ_PACKAGES[@]}"
# Where ccache is installed, rebuilds in any clone of the project share its cache.
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G "Unix Makefiles" -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_FUZZ=ON -DBUILD_TESTING=OFF -DTARNWICK_UI=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tarnwick_fuzzers

mkdir -p "$work"
samples=../shared/samples
[ -d "$samples" ] && python3 fuzz/make_corpus.py --samples "$samples" --out "$work/samples"

# Runs one target; its libFuzzer output goes to $work/logs/<target>.log.
run_target() {
    local name=$1 corpus=$work/corpus/$1 findings=$work/findings/$1 log=$work/logs/$1.log
    mkdir -p "$corpus" "$findings" "$work/logs" "$work/tmp"
    local seeds=(fuzz/corpus/"$name")
    [ -d "$work/samples/$name" ] && seeds+=("$work/samples/$name")
    local start=$SECONDS
    touch "$work/logs/$name.start"
    TARNWICK_FUZZ_TMP=$work/tmp "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=1 \
        -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 -artifact_prefix="$findings/" \
        "$corpus" "${seeds[@]}" >"$log" 2>&1 || true
    echo "$((SECONDS - start))" >"$work/logs/$name.seconds"
}

for name in "${targets[@]}"; do
    [ -x "$build/fuzz/fuzz_$name" ] || { echo "no fuzz target '$name'" >&2; exit 2; }
    while (($(jobs -rp | wc -l) >= jobs)); do wait -n; done
    echo "fuzzing $name for ${seconds}s"
    run_target "$name" &
done
wait

status=0
printf '%-12s %8s %12s %8s %8s  %s\n' target seconds executions edges features findings
for name in "${targets[@]}"; do
    log=$work/logs/$name.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    found=$(find "$work/findings/$name" -type f -newer "$work/logs/$name.start" | wc -l)
    printf '%-12s %8s %12s %8s %8s  %s\n' "$name" "$(cat "$work/logs/$name.seconds")" \
        "${runs:-?}" "${cov:-?}" "${ft:-?}" "$found"
    if ((found > 0)) || grep -q '^==[0-9]*==ERROR\|^SUMMARY: \|property broken' "$log"; then
        status=1
        echo "  findings of $name: $work/findings/$name (log: $log)"
    fi
done
exit $status
