#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
#   scripts/test.sh              Debug build in build/, the whole suite
#   scripts/test.sh --sanitize   the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer (build-sanitize/)
#   scripts/test.sh --tsan       the whole suite under ThreadSanitizer (build-tsan/)
#   scripts/test.sh --clang      the whole suite built with clang, the second compiler (build-clang/)
# Environment:
#   BUILD_DIR   build folder (default: per mode, as above)
#   BUILD_TYPE  CMake build type (default: Debug)
#   CTEST_ARGS  extra ctest arguments, e.g. "-R Midi"
#   BUILD_TIME_LIMIT  seconds the build may take; when it takes longer nothing is tested and the
#               script exits with code 75 (see scripts/build-with-limit.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

MODE="plain"
case "${1:-}" in
    "") ;;
    --sanitize) MODE="sanitize" ;;
    --tsan) MODE="tsan" ;;
    --clang) MODE="clang" ;;
    *) echo "usage: $0 [--sanitize | --tsan | --clang]" >&2; exit 2 ;;
esac

scripts/setup-deps.sh

SANITIZE="${FENMAR_SANITIZE:-}"
DEFAULT_DIR="build"
case "$MODE" in
    sanitize) SANITIZE="address,undefined"; DEFAULT_DIR="build-sanitize" ;;
    tsan) SANITIZE="thread"; DEFAULT_DIR="build-tsan" ;;
    clang) DEFAULT_DIR="build-clang"; export CC=clang CXX=clang++ ;;
esac
BUILD_DIR="${BUILD_DIR:-$DEFAULT_DIR}"
BUILD_TYPE="${BUILD_TYPE:-Debug}"
JOBS="$(nproc)"

# Three build flavours share one compiler cache: give it room for all of them.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"

case "$MODE" in
    sanitize)
        # Leaks are reported at exit by the tests' own processes; a report fails the test.
        export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0}"
        export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
        ;;
    tsan)
        export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
        ;;
esac

cmake -S . -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
    -DFENMAR_SANITIZE="$SANITIZE" \
    -DFENMAR_BUILD_TESTS=ON \
    -DFENMAR_BUILD_BENCH="$([ "$MODE" = plain ] && echo ON || echo OFF)"
scripts/build-with-limit.sh "$BUILD_DIR" -j "$JOBS"

# GUI tests need a display: run the whole suite under a virtual X server.
cd "$BUILD_DIR"
# shellcheck disable=SC2086
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$JOBS" ${CTEST_ARGS:-}
