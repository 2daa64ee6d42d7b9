#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz, builds their seed corpora from the tests'
# fixtures, and runs each target for its share of the given time.
#
# Usage: scripts/fuzz.sh [seconds]      (default 60 seconds in all, split evenly across the targets)
#
# Environment: FUZZ_JOBS=n runs n fuzzing processes per target (default 1);
#              FUZZ_TARGETS="A B" runs only those targets;
#              BUILD_TIME_LIMIT=s stops a longer build and exits with code 75 (scripts/build-with-limit.sh).
#
# Inputs that found something new are kept in build-fuzz/fuzz-corpus/<target>/ (reused by the next
# run); crash, leak, timeout and out-of-memory inputs in build-fuzz/fuzz-findings/<target>/. Exits
# non-zero when any target found one, after naming the target and the input.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-fuzz"
TOTAL="${1:-60}"
JOBS="${FUZZ_JOBS:-1}"

if ! [[ "$TOTAL" =~ ^[0-9]+$ ]] || [ "$TOTAL" -lt 1 ]; then
    echo "usage: scripts/fuzz.sh [seconds]" >&2
    exit 2
fi

# target name and the largest input worth generating for its format
TARGETS=(
    "PresetArchiveFuzzer 65536"
    "HostStateFuzzer 65536"
    "SysexFuzzer 65536"
    "ContentLoaderFuzzer 400000"
    "ActionsFuzzer 65536"
    "PresetImportFuzzer 131072"
    "ZipFileFuzzer 131072"
    "PreferencesFuzzer 16384"
)
if [ -n "${FUZZ_TARGETS:-}" ]; then
    selected=()
    for entry in "${TARGETS[@]}"; do
        for wanted in $FUZZ_TARGETS; do
            if [ "${entry%% *}" = "$wanted" ]; then selected+=("$entry"); fi
        done
    done
    TARGETS=("${selected[@]}")
fi
if [ ${#TARGETS[@]} -eq 0 ]; then
    echo "fuzz: no target selected" >&2
    exit 2
fi

START=$(date +%s)
"$ROOT/scripts/setup-deps.sh"

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DFENMAR_FUZZ=ON -DFENMAR_BUILD_TESTS=OFF -DFENMAR_BUILD_BENCH=OFF >/dev/null
"$ROOT/scripts/build-with-limit.sh" "$BUILD" --target fenmar_fuzzers -- -j"${FUZZ_BUILD_JOBS:-$(nproc)}"

SEEDS="$BUILD/fuzz-seeds"
rm -rf "$SEEDS"
"$BUILD/fuzz/fenmar_fuzz_seeds" "$SEEDS"

# The fuzzers' private folders (HOME, XDG_DATA_HOME and TMPDIR point there) go below the build
# dir; a crashing process cannot remove its own.
export FENMAR_FUZZ_TMP="$BUILD/fuzz-tmp"

SHARE=$(( TOTAL / ${#TARGETS[@]} ))
if [ "$SHARE" -lt 1 ]; then SHARE=1; fi

failed=()
for entry in "${TARGETS[@]}"; do
    name="${entry%% *}"
    maxlen="${entry##* }"
    corpus="$BUILD/fuzz-corpus/$name"
    findings="$BUILD/fuzz-findings/$name"
    logs="$BUILD/fuzz-logs/$name"
    mkdir -p "$corpus" "$findings" "$logs"
    rm -f "$logs"/*.log "$logs"/findings-*
    find "$findings" -type f | sort >"$logs/findings-before"
    rm -rf "$FENMAR_FUZZ_TMP" && mkdir -p "$FENMAR_FUZZ_TMP"

    echo "fuzz: $name for ${SHARE}s"
    parallel=()
    if [ "$JOBS" -gt 1 ]; then parallel=(-jobs="$JOBS" -workers="$JOBS"); fi
    status=0
    # New inputs go to the first folder; the seeds are read, never changed.
    (cd "$logs" && "$BUILD/fuzz/$name" "$corpus" "$SEEDS/$name" \
        -max_total_time="$SHARE" -rss_limit_mb=2048 -timeout=10 -max_len="$maxlen" \
        -artifact_prefix="$findings/" -print_final_stats=1 "${parallel[@]}" >"$logs/run.log" 2>&1) || status=$?

    find "$findings" -type f | sort >"$logs/findings-after"
    new_inputs=$(comm -13 "$logs/findings-before" "$logs/findings-after")
    if [ "$status" -ne 0 ] || [ -n "$new_inputs" ]; then
        failed+=("$name")
        echo "fuzz: $name FAILED (exit $status)"
        # The sanitizer's or libFuzzer's report, then the inputs that caused it.
        grep -h -m 5 -E "^==[0-9]+==ERROR|SUMMARY:|runtime error|ALARM|out-of-memory|Test unit written" \
            "$logs"/*.log || true
        if [ -n "$new_inputs" ]; then echo "$new_inputs" | sed 's/^/fuzz:   input /'; fi
        echo "fuzz:   logs in $logs/"
    else
        grep -h -m 1 "stat::number_of_executed_units" "$logs"/*.log | sed "s/^/fuzz:   /" || true
    fi
done

rm -rf "$FENMAR_FUZZ_TMP"
echo "fuzz: done in $(( $(date +%s) - START ))s"
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: findings in ${failed[*]} (inputs in $BUILD/fuzz-findings/)"
    exit 1
fi
echo "fuzz: no findings"
