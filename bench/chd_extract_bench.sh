#!/usr/bin/env bash
# Whole-process timing of a CHD CD image's extraction: chdman extractcd writing the BIN and
# cue sheet, beside tarnwick_chd_extract reading every sector through the sector source and
# writing the tracks out. Both decompress and check every hunk once.
# Usage: bench/chd_extract_bench.sh [CHD] [path/to/tarnwick_chd_extract] [extra hyperfine options...]
# CHD defaults to the sample disc (../shared/disc/Sampler.chd); TMPDIR=/dev/shm keeps disk
# write-back out of the figures.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
chd=$(realpath "${1:-$here/../../shared/disc/Sampler.chd}")
extract=$(realpath "${2:-$here/../build/release/bench/tarnwick_chd_extract}")
shift $(($# < 2 ? $# : 2))
source "$here/chdman_bench_setup.sh"

hyperfine --warmup 1 --runs 10 -N "$@" \
    --prepare "rm -f $work/chdman.bin $work/chdman.cue $work/tracks.bin" \
    -n "chdman extractcd" "chdman extractcd -i $chd -o $work/chdman.cue -ob $work/chdman.bin" \
    -n "tarnwick_chd_extract" "$extract $chd $work/tracks.bin"
