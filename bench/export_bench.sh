#!/usr/bin/env bash
# Whole-process timing of `tarnwick-cli export --no-web -j 2` of the sample disc, side by
# side with the separate commands that write the same kinds of files run one after another
# (unpack, convert -r -f png -j 2, frames -f png for each animation, movie for each film,
# audio for each sound), and with `export -j 2` that adds the WebM films.
# Usage: bench/export_bench.sh [path/to/tarnwick-cli] [extra hyperfine options...]
# The image is ../shared/disc/Sampler.chd, or $TARNWICK_BENCH_IMAGE.
source "$(dirname "$0")/cli_bench_setup.sh"
shift || true
image=$(realpath "${TARNWICK_BENCH_IMAGE:-$here/../../shared/disc/Sampler.chd}")
cp "$image" "$work/disc.chd"
"$cli" export -q --no-web -o "$work/probe" "$work/disc.chd"
# The files of each kind, as the export's manifest names them.
list() { python3 -c "import csv,sys; [print(r['path']) for r in csv.DictReader(open(sys.argv[1])) if r['kind']==sys.argv[2] and '.files/' not in r['path']]" "$work/probe/manifest.csv" "$1"; }
separate="$work/separate.sh"
{
    echo "set -e"
    echo "$cli unpack -o $work/sep/tree $work/disc.chd >/dev/null"
    echo "$cli convert -r -f png -j 2 -o $work/sep/png $work/disc.chd >/dev/null 2>&1"
    list animation | while read -r f; do echo "$cli frames -f png -o $work/sep/frames '$work/disc.chd:/$f' >/dev/null"; done
    list film | while read -r f; do echo "$cli movie -o $work/sep/movies '$work/disc.chd:/$f' >/dev/null"; done
    list sound | while read -r f; do echo "$cli audio -o $work/sep/sounds '$work/disc.chd:/$f' >/dev/null"; done
} >"$separate"
mkdir -p "$work/sep/movies" "$work/sep/sounds"

hyperfine --warmup 1 --runs 5 -N "$@" \
    --prepare "rm -rf $work/out $work/sep/tree $work/sep/png $work/sep/frames" \
    -n "export --no-web -j 2" "$cli export -q --no-web -j 2 -o $work/out $work/disc.chd" \
    -n "separate commands" "bash $separate" \
    -n "export -j 2 (with WebM)" "$cli export -q -j 2 -o $work/out $work/disc.chd"
