#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
#   BUILD_DIR   build folder (default: build)
#   BUILD_TYPE  CMake build type (default: Debug)
#   FENMAR_SANITIZE  address | thread | undefined (optional)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-deps.sh

BUILD_DIR="${BUILD_DIR:-build}"
BUILD_TYPE="${BUILD_TYPE:-Debug}"
JOBS="$(nproc)"

cmake -S . -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
    -DFENMAR_SANITIZE="${FENMAR_SANITIZE:-}" \
    -DFENMAR_BUILD_TESTS=ON
cmake --build "$BUILD_DIR" -j "$JOBS"

# GUI tests need a display: run the whole suite under a virtual X server.
cd "$BUILD_DIR"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$JOBS"
