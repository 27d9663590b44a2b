#!/usr/bin/env bash
# Whole-process timing of `tarnwick-cli pack --like` with one file replaced, side by side
# with `cp` of the same image: first of the sample disc's ISO, then of its BIN/CUE (cp of
# the BIN alone). The unchanged sectors are copied, not decoded, so each should stay within
# a small factor of the copy (1.3 for the ISO, 1.5 for the BIN).
# Usage: bench/disc_pack_bench.sh [path/to/tarnwick-cli] [extra hyperfine options...]
# The images are ../shared/disc/Sampler.iso and .cue/.bin, then the same tree with a file of
# $TARNWICK_BENCH_PAD_MB (256) MiB of random bytes added, packed fresh: on the small disc the
# start of the program weighs as much as the copy. The outputs go to a temporary folder
# under TMPDIR; TMPDIR=/dev/shm keeps disk write-back out of the figures.
source "$(dirname "$0")/cli_bench_setup.sh"
shift || true
disc=$(realpath "$here/../../shared/disc")
cp "$disc/Sampler.iso" "$disc/Sampler.bin" "$disc/Sampler.cue" "$work/"
# One picture changed, at the same size: it goes back into its own blocks.
mkdir -p "$work/changes/Samples/Pictures"
"$cli" unpack -o "$work/tree" "$work/Sampler.iso" >/dev/null
cp "$work/tree/Samples/Pictures/Cockpit.cel" "$work/changes/Samples/Pictures/"
printf '\x55' | dd of="$work/changes/Samples/Pictures/Cockpit.cel" bs=1 seek=100 conv=notrunc status=none

bench_pair() {  # NAME: times pack --like of NAME.iso and NAME.cue beside cp of NAME.iso and NAME.bin
    hyperfine --warmup 3 --runs 30 -N "${extra[@]}" \
        --prepare "rm -f $work/new.iso $work/copy.iso" \
        -n "tarnwick-cli pack --like ($1.iso)" "$cli pack --like $work/$1.iso $work/changes -o $work/new.iso" \
        -n "cp ($1.iso)" "cp $work/$1.iso $work/copy.iso"
    hyperfine --warmup 3 --runs 30 -N "${extra[@]}" \
        --prepare "rm -f $work/new.cue $work/new.bin $work/copy.bin" \
        -n "tarnwick-cli pack --like ($1.cue)" "$cli pack --like $work/$1.cue $work/changes -o $work/new.cue" \
        -n "cp ($1.bin)" "cp $work/$1.bin $work/copy.bin"
}
extra=("$@")
bench_pair Sampler

head -c "$(( ${TARNWICK_BENCH_PAD_MB:-256} * 1024 * 1024 ))" /dev/urandom >"$work/tree/padding"
"$cli" pack "$work/tree" -o "$work/Big.iso" >/dev/null
"$cli" pack "$work/tree" -o "$work/Big.cue" >/dev/null
rm -rf "$work/tree"
bench_pair Big
