# Checks shared by the install and package tests, sourced by both.

app_id=org.tarnwick.Tarnwick

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The width and height stored in a PNG file's header, as "WxH".
png_size() {
    local w h
    w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    echo "${w}x${h}"
}

# The manual page as plain text, on lines long enough that no word is broken.
render_manpage() {
    zcat "$1" | groff -man -Tascii -P-cbu -rLL=2000n -rHY=0 2>&1
}

# Every command the program lists, and every option of each, is in its manual page.
check_manpage_covers_cli() {
    local cli=$1 page=$2 text commands command
    [ -z "$(zcat "$page" | groff -man -ww -z 2>&1)" ] || fail "$page: groff warns: $(zcat "$page" | groff -man -ww -z 2>&1)"
    text=$(render_manpage "$page")
    commands=$("$cli" --help | awk '/^Commands:/{on=1; next} /^$/{on=0} on && /^  [a-z]/{print $1}')
    [ -n "$commands" ] || fail "no commands in $cli --help"
    for command in $commands; do
        grep -q "^   $command\$" <<<"$text" || fail "$page has no section for '$command'"
        for option in $("$cli" "$command" --help | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u); do
            [ "$option" = --help ] && continue
            grep -q -- "$option" <<<"$text" || fail "$page does not mention '$command $option'"
        done
    done
}

# ROOT holds bin/, share/ as a prefix does.
# VERSION is the project's: every manual page and the AppStream file name it.
check_tree() {
    local root=$1 window=$2 version=$3 size
    [ -x "$root/bin/tarnwick-cli" ] || fail "bin/tarnwick-cli missing"
    [ -f "$root/share/man/man1/tarnwick-cli.1.gz" ] || fail "manual page of tarnwick-cli missing"
    check_manpage_covers_cli "$root/bin/tarnwick-cli" "$root/share/man/man1/tarnwick-cli.1.gz"
    for page in "$root"/share/man/man1/*.1.gz; do
        zcat "$page" | head -1 | grep -qF "\"Tarnwick $version\"" || fail "$page is not of version $version"
    done
    grep -q "MIT License" "$root/share/doc/tarnwick/copyright" || fail "licence missing"
    if [ "$window" != ON ]; then
        [ ! -e "$root/share/applications" ] || fail "desktop file installed without the window"
        return 0
    fi
    [ -x "$root/bin/tarnwick" ] || fail "bin/tarnwick missing"
    [ -f "$root/share/man/man1/tarnwick.1.gz" ] || fail "manual page of tarnwick missing"
    [ -z "$(zcat "$root/share/man/man1/tarnwick.1.gz" | groff -man -ww -z 2>&1)" ] || fail "tarnwick.1 has groff warnings"
    local desktop=$root/share/applications/$app_id.desktop
    local metainfo=$root/share/metainfo/$app_id.metainfo.xml
    desktop-file-validate "$desktop" || fail "desktop file does not validate"
    appstreamcli validate --no-net --pedantic "$metainfo" >/dev/null || {
        appstreamcli validate --no-net --pedantic "$metainfo"
        fail "metainfo does not validate"
    }
    grep -qx "Exec=tarnwick %f" "$desktop" || fail "desktop file does not start tarnwick with the file"
    grep -qx "Icon=$app_id" "$desktop" || fail "desktop file names another icon"
    grep -qx "Categories=Graphics;Viewer;" "$desktop" || fail "desktop file categories"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || fail "metainfo launches another desktop file"
    grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "metainfo names no licence"
    grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo's release is not $version"
    for size in 32 128; do
        [ "$(png_size "$root/share/icons/hicolor/${size}x${size}/apps/$app_id.png")" = "${size}x${size}" ] ||
            fail "icon of ${size}x${size} missing or of another size"
    done
    grep -q "<svg" "$root/share/icons/hicolor/scalable/apps/$app_id.svg" || fail "scalable icon missing"
}
