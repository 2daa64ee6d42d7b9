#!/usr/bin/env bash
# Installs what is missing, builds Release, and shows what the build can do today.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-deps.sh

BUILD_DIR="${BUILD_DIR:-build-release}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFENMAR_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" -j "$(nproc)"

# The plug-in bundle is built too, but needs a host to be heard; show what the foundation libraries
# do, then render a short demo phrase through the engine bridge (description, plug-ins manager,
# process-data manager and mixer, with the engine library loaded by path as the plug-in loads it).
"$BUILD_DIR/tools/fenmar-about"
"$BUILD_DIR/tools/fenmar-render" --out "$BUILD_DIR/fenmar-demo.wav"
echo "The demo phrase is in $BUILD_DIR/fenmar-demo.wav"
