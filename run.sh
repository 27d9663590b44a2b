#!/usr/bin/env bash
# Installs what the build needs (Debian 12), builds the window program and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
source "$root/scripts/deps.sh"
install_packages "${BUILD_PACKAGES[@]}"

cmake -S "$root" -B "$root/build/release" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build/release" -j"$(nproc)" --target tarnwick
exec "$root/build/release/app/tarnwick" "$@"
