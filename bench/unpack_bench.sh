#!/usr/bin/env bash
# Whole-process timing of `tarnwick-cli unpack` of the sample disc's ISO, side by side
# with `cp -r` of the same tree already unpacked.
# Usage: bench/unpack_bench.sh [path/to/tarnwick-cli] [extra hyperfine options...]
# The image is ../shared/disc/Sampler.iso, or $TARNWICK_BENCH_ISO. The files go to a
# temporary folder under TMPDIR; TMPDIR=/dev/shm keeps disk write-back out of the figures.
source "$(dirname "$0")/cli_bench_setup.sh"
shift || true
iso=$(realpath "${TARNWICK_BENCH_ISO:-$here/../../shared/disc/Sampler.iso}")
cp "$iso" "$work/disc.iso"
"$cli" unpack -o "$work/tree" "$work/disc.iso" >/dev/null

hyperfine --warmup 2 --runs 20 -N "$@" \
    --prepare "rm -rf $work/out $work/copy" \
    -n "tarnwick-cli unpack" "$cli unpack -o $work/out $work/disc.iso" \
    -n "cp -r" "cp -r $work/tree $work/copy"
