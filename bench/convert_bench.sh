#!/usr/bin/env bash
# Whole-process timing of `tarnwick-cli convert -r` on a folder of 2,000 CEL and IMAG
# pictures of mixed sizes (and 20 other files), with one and two jobs, side by side with
# `cp -r` of the same folder.
# Usage: bench/convert_bench.sh [path/to/tarnwick-cli] [extra hyperfine options...]
# The files go to a temporary folder under TMPDIR; TMPDIR=/dev/shm keeps disk
# write-back out of the figures.
source "$(dirname "$0")/cli_bench_setup.sh"
shift || true
python3 "$here/make_picture_folder.py" "$work/disc" 2000

hyperfine --warmup 1 --runs 10 "$@" \
    --prepare "rm -rf $work/out $work/copy && mkdir $work/out" \
    -n "convert -r -j 1" "$cli convert -r -j 1 -o $work/out $work/disc" \
    -n "convert -r -j 2" "$cli convert -r -j 2 -o $work/out $work/disc" \
    -n "cp -r" "cp -r $work/disc $work/copy"
