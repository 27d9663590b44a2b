#!/usr/bin/env bash
# Starts the program on a virtual X display, finds its window by its title and takes a
# screenshot of the screen. With FILE the program is started with it and the title must
# name it. Usage: window_on_display.sh PROGRAM SCREENSHOT.png [FILE]
set -euo pipefail
program=$1
shot=$2
file=${3:-}
title="Tarnwick 0.0.5 "
if [ -n "$file" ]; then
    file=$(realpath "$file")
    title+=$file
fi
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
export QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    if [ -n "$4" ]; then "$1" "$4" & else "$1" & fi
    pid=$!
    found=1
    for _ in $(seq 300); do
        if xwininfo -root -tree | grep -qF "\"$3\""; then found=0; break; fi
        sleep 0.1
    done
    sleep 0.5
    import -window root "$2"
    kill "$pid"
    wait "$pid" || true
    exit "$found"
' bash "$program" "$shot" "$title" "$file"
[ "$(identify -format "%wx%h" "$shot")" = "1024x768" ]
