#!/usr/bin/env bash
# An instruction profile of one host block of the whole plug-in, per stage, at rest and at 1, 8
# and 32 voices (no effects; and 32 voices with the effect rack): callgrind counts the
# instructions of each stage over a run of blocks, toggled on the block only, so the figures repeat
# from run to run whatever else the machine does. Prints a Markdown table (instructions per block).
# Environment:
#   BUILD_DIR  a Release build folder with FENMAR_BUILD_BENCH=ON (default: build-bench)
#   BLOCKS     blocks per run (default: 200)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${BUILD_DIR:-build-bench}"
BLOCKS="${BLOCKS:-200}"
OUT="$BUILD_DIR/profile"
mkdir -p "$OUT"
cmake --build "$BUILD_DIR" --target pluginprofile >&2

RUNS=("0 0" "1 0" "8 0" "32 0" "32 1")
for run in "${RUNS[@]}"; do
    read -r voices rack <<<"$run"
    name="v${voices}r${rack}"
    valgrind --tool=callgrind --callgrind-out-file="$OUT/$name.callgrind" --collect-atstart=no \
        "--toggle-collect=Halvorn::Bench::PluginUnderTest::Process()" \
        "$BUILD_DIR/bench/pluginprofile" "$voices" "$rack" "$BLOCKS" >"$OUT/$name.log" 2>&1 || {
        echo "profile-engine.sh: the run $name failed, see $OUT/$name.log" >&2
        exit 1
    }
    callgrind_annotate --inclusive=yes --threshold=100 "$OUT/$name.callgrind" >"$OUT/$name.txt"
done

python3 scripts/profile-stages.py "$BLOCKS" "$OUT"/v0r0.txt "$OUT"/v1r0.txt "$OUT"/v8r0.txt "$OUT"/v32r0.txt "$OUT"/v32r1.txt
