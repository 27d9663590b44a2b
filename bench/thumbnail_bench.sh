#!/usr/bin/env bash
# The thumbnail grid beside the command line on one generated folder of 2,000 files of mixed
# kinds made from the samples: `tarnwick-cli convert -j 2` over the folder with hyperfine, then
# tarnwick_bench_thumbnails (the first screen, the whole folder, the longest stall while
# scrolling). The grid's whole folder should take at most twice convert's time.
# Usage: bench/thumbnail_bench.sh [path/to/build] [SAMPLES]
# TMPDIR=/dev/shm keeps disk write-back out of the convert figures.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build/release}")
samples=$(realpath "${2:-$here/../../shared/samples}")
command -v hyperfine >/dev/null || { echo "hyperfine is not installed (apt-get install hyperfine)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_mixed_folder.py" "$samples" "$work/mixed" 2000

# Files that are no pictures make convert's exit status 1: -i lets that be.
hyperfine -i --warmup 1 --runs 5 --prepare "rm -rf $work/out && mkdir $work/out" \
    -n "convert -j 2" "$build/cli/tarnwick-cli convert -r -j 2 -o $work/out $work/mixed"
"$build/bench/tarnwick_bench_thumbnails" "$work/mixed"
