#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks its control data and contents.
# Usage: deb_test.sh BUILD_DIR WITH_WINDOW(ON|OFF) WITH_MOVIE(ON|OFF) VERSION
set -euo pipefail
build=$1 window=$2 movie=$3 version=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    fail "cpack failed"
}
debs=("$work"/tarnwick_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package, found: ${debs[*]}"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tarnwick ] || fail "package name"
[ "$(field Section)" = graphics ] || fail "section"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"
depends=$(field Depends)
grep -q "libc6" <<<"$depends" || fail "Depends lacks the C library: $depends"
grep -q "libstdc++6" <<<"$depends" || fail "Depends lacks the C++ library: $depends"
if [ "$window" = ON ]; then
    grep -q "libqt6widgets6" <<<"$depends" || fail "Depends lacks Qt 6 Widgets: $depends"
    grep -q "qt6-qpa-plugins" <<<"$depends" || fail "Depends lacks Qt's platform plugins: $depends"
    grep -q "libqt6multimedia6" <<<"$depends" || fail "Depends lacks Qt 6 Multimedia: $depends"
fi
[ "$(field Version)" = "$version" ] || fail "version $(field Version), not $version"
# `movie` opens libavformat at run time: a dependency exactly where it was built.
if [ "$movie" = ON ]; then
    grep -q "libavformat" <<<"$depends" || fail "Depends lacks libavformat: $depends"
else
    ! grep -q "libavformat" <<<"$depends" || fail "Depends has libavformat without movie output: $depends"
fi
info=$(dpkg-deb -I "$deb")
grep -q "^ Description: " <<<"$info" || fail "no description"

# Everything lands under /usr, and the unpacked tree holds what an install holds.
outside=$(dpkg-deb -c "$deb" | awk '$6 != "./" && $6 !~ /^\.\/usr\// {print $6}')
[ -z "$outside" ] || fail "files outside /usr: $outside"
dpkg-deb -x "$deb" "$work/root"
check_tree "$work/root/usr" "$window" "$version"
echo "package test passed"
