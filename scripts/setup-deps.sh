#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Idempotent and non-interactive; runs `apt-get update` once, only when something is missing.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    juce-modules-source
    libboost-all-dev libpoco-dev nlohmann-json3-dev librapidxml-dev
    libsqlite3-dev libsqlite3-0 libsndfile1-dev libsndfile1
    libhunspell-dev libutfcpp-dev robin-map-dev libfftw3-dev fst-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxext-dev libasound2-dev libcurl4-openssl-dev libgl-dev
    xvfb xauth zip unzip python3
    fonts-dejavu-core  # a font for JUCE to lay text out with: the GUI tests probe painted text
    locales-all  # de_DE.UTF-8 and fr_FR.UTF-8 without locale-gen: the tests run hosts in them
    libpng-dev libjpeg-dev
    clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup-deps: all packages present"
    exit 0
fi

echo "setup-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
