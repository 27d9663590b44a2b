#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop and `man` will find there.
# Usage: install_test.sh BUILD_DIR WITH_WINDOW(ON|OFF) WITH_MOVIE(ON|OFF) VERSION
set -euo pipefail
build=$1 window=$2 version=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/check.sh"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
check_tree "$prefix" "$window" "$version"
[ "$("$prefix/bin/tarnwick-cli" --version)" = "tarnwick-cli $version" ] || fail "installed tarnwick-cli does not run"
echo "install test passed"
