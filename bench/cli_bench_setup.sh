# Sourced by the command-line timings: finds tarnwick-cli (the first argument, else the
# release build), checks for hyperfine, and makes a work folder removed on exit.
# Sets: here, cli, work; shifts the first argument away.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)
cli=$(realpath "${1:-$here/../build/release/cli/tarnwick-cli}")
command -v hyperfine >/dev/null || { echo "hyperfine is not installed (apt-get install hyperfine)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
