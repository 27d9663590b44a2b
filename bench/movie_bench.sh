#!/usr/bin/env bash
# Whole-process timing of `tarnwick-cli movie` on the sample film NuPlayer.stream (1.6 MB,
# Cinepak frames and SDX2 sound), side by side with cp of the same stream.
# Usage: bench/movie_bench.sh [path/to/tarnwick-cli] [extra hyperfine options...]
# TMPDIR=/dev/shm keeps disk write-back out of the figures.
source "$(dirname "$0")/cli_bench_setup.sh"
shift || true
stream=$here/../../shared/samples/NuPlayer.stream
[ -f "$stream" ] || stream=${TARNWICK_SAMPLES_DIR:-/nonexistent}/NuPlayer.stream
[ -f "$stream" ] || { echo "NuPlayer.stream not found (set TARNWICK_SAMPLES_DIR)" >&2; exit 1; }
cp "$stream" "$work/NuPlayer.stream"

hyperfine --warmup 3 --runs 30 -N "$@" \
    -n "tarnwick-cli movie" "$cli movie -o $work/out.mkv $work/NuPlayer.stream" \
    -n "tarnwick-cli movie (avi)" "$cli movie -o $work/out.avi $work/NuPlayer.stream" \
    -n "cp stream" "cp $work/NuPlayer.stream $work/copy.stream"
