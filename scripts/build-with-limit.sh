#!/usr/bin/env bash
# Runs `cmake --build <args>`, within BUILD_TIME_LIMIT seconds when that is set. A build that takes
# longer is stopped and the script exits with code 75, so that a caller with a time budget (CI) can
# tell "not built in time" from "broken"; what was compiled stays in the compiler cache.
set -euo pipefail

if [ -z "${BUILD_TIME_LIMIT:-}" ]; then
    exec cmake --build "$@"
fi
if ! [[ "$BUILD_TIME_LIMIT" =~ ^[0-9]+$ ]] || [ "$BUILD_TIME_LIMIT" -lt 1 ]; then
    echo "build: not built, no time left (BUILD_TIME_LIMIT=$BUILD_TIME_LIMIT)" >&2
    exit 75
fi
status=0
timeout --signal=TERM --kill-after=30 "$BUILD_TIME_LIMIT" cmake --build "$@" || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "build: did not finish within ${BUILD_TIME_LIMIT}s" >&2
    exit 75
fi
exit "$status"
