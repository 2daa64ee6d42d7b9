#!/usr/bin/env bash
# Installs what is missing, builds Release, and shows what the build can do today.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-deps.sh

BUILD_DIR="${BUILD_DIR:-build-release}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFENMAR_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" -j "$(nproc)"

# The instrument does not exist yet: print what the foundation libraries can do.
"$BUILD_DIR/tools/fenmar-about"
