#!/usr/bin/env bash
# Makes the README's screenshot: the window, larger than its classic size, showing a sample
# CEL fitted to the panel, on a virtual X display.
# Usage: scripts/screenshot.sh PROGRAM PICTURE OUT.png
set -euo pipefail
program=$1
picture=$(realpath "$2")
out=$3
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$1" -geometry 1008x752+0+0 "$2" &
    pid=$!
    for _ in $(seq 300); do
        xwininfo -root -tree | grep -F "$2" | grep -q "Tarnwick " && break
        sleep 0.1
    done
    sleep 1
    import -window root "$3"
    kill "$pid"
    wait "$pid" || true
' bash "$program" "$picture" "$out"
