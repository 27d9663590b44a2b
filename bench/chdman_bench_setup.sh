# Sourced by the scripts that time a CHD tool of ours beside chdman: stops when hyperfine or
# chdman is missing, and gives a scratch folder, $work, removed on exit.
for tool in hyperfine chdman; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps.sh lists it)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
