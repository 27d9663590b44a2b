#!/usr/bin/env bash
# Whole-process timing of `tarnwick-cli extract` on a 200 MB archive of 1000 members,
# side by side with cp of the same bytes: the archive as one file, and the members as
# 1000 files (the same output shape as an extraction).
# Usage: bench/extract_bench.sh [path/to/tarnwick-cli] [extra hyperfine options...]
# The files go to a temporary folder under TMPDIR; TMPDIR=/dev/shm keeps disk
# write-back out of the figures.
source "$(dirname "$0")/cli_bench_setup.sh"
shift || true
python3 "$here/make_big_archive.py" "$work/DATA.BIG" 1000 200 "$work/members"

hyperfine --warmup 1 --runs 10 -N "$@" \
    --prepare "rm -rf $work/out $work/copy.BIG $work/copies" \
    -n "tarnwick-cli extract" "$cli extract -o $work/out $work/DATA.BIG" \
    -n "cp archive" "cp $work/DATA.BIG $work/copy.BIG" \
    -n "cp -r 1000 members" "cp -r $work/members $work/copies"
