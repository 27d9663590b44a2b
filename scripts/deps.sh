# Debian packages the project needs, and the one function that installs the missing ones.
# libavformat-dev (with libavcodec-dev) gives `movie`; the project builds without it.
BUILD_PACKAGES=(cmake g++ make pkg-config libpng-dev libavformat-dev libavcodec-dev libswscale-dev qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools libgl-dev fonts-dejavu-core zlib1g-dev liblzma-dev libflac-dev libzstd-dev)
# ffmpeg is the tests' reference decoder; hyperfine times the command-line benchmarks;
# chdman (mame-tools) makes the tests' CHD images and is the CHD extraction timings' yardstick.
TEST_PACKAGES=("${BUILD_PACKAGES[@]}" libgtest-dev libbenchmark-dev ffmpeg hyperfine xvfb xauth x11-utils xdotool imagemagick desktop-file-utils appstream dpkg-dev mame-tools chromium)

install_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    ((${#missing[@]})) || return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Run this script as root (or install them with apt-get) and try again." >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# clang and its libFuzzer runtime, for fuzz/run.sh.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
