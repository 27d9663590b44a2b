#!/usr/bin/env bash
# Whole-process timing of writing a CHD CD image from a cue sheet and its BIN: chdman
# createcd beside tarnwick_chd_write, both choosing each hunk's smallest CD codec. The sizes
# of the two CHDs are printed after the timings.
# Usage: bench/chd_write_bench.sh [CUE] [path/to/tarnwick_chd_write] [extra hyperfine options...]
# CUE defaults to the sample disc (../shared/disc/Sampler.cue); TMPDIR=/dev/shm keeps disk
# write-back out of the figures.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cue=$(realpath "${1:-$here/../../shared/disc/Sampler.cue}")
write=$(realpath "${2:-$here/../build/release/bench/tarnwick_chd_write}")
shift $(($# < 2 ? $# : 2))
source "$here/chdman_bench_setup.sh"

hyperfine --warmup 1 --runs 10 -N "$@" \
    -n "chdman createcd" "chdman createcd -i $cue -o $work/chdman.chd -f" \
    -n "tarnwick_chd_write" "$write $cue $work/tarnwick.chd"
chdman_bytes=$(stat -c %s "$work/chdman.chd")
tarnwick_bytes=$(stat -c %s "$work/tarnwick.chd")
awk -v c="$chdman_bytes" -v t="$tarnwick_bytes" 'BEGIN { printf "chdman: %d bytes, tarnwick: %d bytes, size ratio %.4f\n", c, t, t / c }'
