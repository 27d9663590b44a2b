#!/usr/bin/env bash
# Makes the README's screenshots: the window on a virtual X display of SCREEN pixels
# (1024x768 when not given), filling it, showing PICTURE; then KEYS, typed into the window
# as xdotool names them (ctrl+i for the properties, ctrl+g for the thumbnails).
# Usage: scripts/screenshot.sh PROGRAM PICTURE OUT.png [SCREEN [KEYS...]]
set -euo pipefail
program=$1
picture=$(realpath "$2")
out=$3
screen=${4:-1024x768}
shift $(($# < 4 ? $# : 4))
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 ${screen}x24" bash -c '
    program=$1 picture=$2 out=$3 screen=$4
    shift 4
    # A scratch settings folder, so that the window opens as on a first run.
    export XDG_CONFIG_HOME=$(mktemp -d)
    "$program" -geometry "$((${screen%x*} - 16))x$((${screen#*x} - 16))+0+0" "$picture" &
    pid=$!
    for _ in $(seq 300); do
        xwininfo -root -tree | grep -F "$picture" | grep -q "Tarnwick " && break
        sleep 0.1
    done
    sleep 1
    for key in "$@"; do
        xdotool search --name "Tarnwick " windowfocus --sync key "$key"
        sleep 1
    done
    import -window root "$out"
    kill "$pid"
    wait "$pid" || true
' bash "$program" "$picture" "$out" "$screen" "$@"
