#!/usr/bin/env bash
# Installs what is missing, builds Release, and shows what the build can do today.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-deps.sh

BUILD_DIR="${BUILD_DIR:-build-release}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFENMAR_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" -j "$(nproc)"

# The plug-in bundle does not exist yet: show what the foundation libraries do, then render a
# short demo through the engine library, loaded by path as the plug-in will load it.
"$BUILD_DIR/tools/fenmar-about"
"$BUILD_DIR/tools/fenmar-render" --out "$BUILD_DIR/fenmar-demo.wav"
