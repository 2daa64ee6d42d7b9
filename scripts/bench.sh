#!/usr/bin/env bash
# Builds Release, runs every Google Benchmark executable briefly and the plug-in-level benchmark,
# and prints one table of the figures that have budgets. The table is also written, with the date,
# the machine and the compiler, to docs/performance.md. Exits 1 when a budget is missed.
# Environment:
#   BUILD_DIR       build folder (default: build-bench)
#   MIN_TIME        --benchmark_min_time of the brief pass over every benchmark (default: 0.01)
#   BUDGET_MIN_TIME --benchmark_min_time of the measures with budgets (default: 0.3)
#   REPETITIONS     repetitions of the measures with budgets; their median is reported (default: 5)
#   JOBS            build jobs (default: nproc)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${BUILD_DIR:-build-bench}"
MIN_TIME="${MIN_TIME:-0.01}"
BUDGET_MIN_TIME="${BUDGET_MIN_TIME:-0.3}"
REPETITIONS="${REPETITIONS:-5}"
JOBS="${JOBS:-$(nproc)}"

scripts/setup-deps.sh >&2

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DFENMAR_BUILD_TESTS=OFF -DFENMAR_BUILD_BENCH=ON >&2
cmake --build "$BUILD_DIR" -j "$JOBS" >&2

RESULTS="$BUILD_DIR/bench-results"
mkdir -p docs
rm -rf "$RESULTS"
mkdir -p "$RESULTS"

# Every benchmark once, briefly: they must all run; their figures stay in the JSON files.
EXECUTABLES=(bench/enginebench bench/basictoolsbench bench/wrapperlibbench bench/jucehalvornlibbench
             tools/bridgebench bench/pluginbench)
for exe in "${EXECUTABLES[@]}"; do
    name="$(basename "$exe")"
    echo "bench.sh: running $name" >&2
    "$BUILD_DIR/$exe" --benchmark_min_time="$MIN_TIME" \
        --benchmark_out="$RESULTS/$name.json" --benchmark_out_format=json >"$RESULTS/$name.log" 2>&1 || {
        echo "bench.sh: $name failed, see $RESULTS/$name.log" >&2
        exit 1
    }
done

# The measures with budgets, repeated; the medians are compared with the budgets.
echo "bench.sh: measuring the budgets ($REPETITIONS repetitions)" >&2
"$BUILD_DIR/bench/pluginbench" --benchmark_min_time="$BUDGET_MIN_TIME" \
    --benchmark_repetitions="$REPETITIONS" --benchmark_report_aggregates_only=true \
    --benchmark_out="$RESULTS/budget-plugin.json" --benchmark_out_format=json >"$RESULTS/budget-plugin.log" 2>&1
"$BUILD_DIR/bench/wrapperlibbench" --benchmark_filter='BM_PresetLoadStepTwo' \
    --benchmark_repetitions="$REPETITIONS" --benchmark_report_aggregates_only=true \
    --benchmark_out="$RESULTS/budget-preset.json" --benchmark_out_format=json >"$RESULTS/budget-preset.log" 2>&1

# The bridge and controller overhead as instructions (callgrind counts them repeatably, where the
# CPU time of a shared machine varies by more than the overhead): inside the plug-in's process, the
# engine's own Process against the whole, for the run at 8 voices without effects.
if command -v valgrind >/dev/null && command -v callgrind_annotate >/dev/null; then
    echo "bench.sh: counting the overhead's instructions (callgrind)" >&2
    valgrind --tool=callgrind --callgrind-out-file="$RESULTS/overhead.callgrind" --collect-atstart=no \
        "--toggle-collect=Halvorn::WrapperLib::BaseController::process(Steinberg::Vst::ProcessData&)" \
        "$BUILD_DIR/bench/pluginbench" --benchmark_filter='BM_PluginBlock/voices:8/rack:0$' \
        --benchmark_min_time=0.01 >"$RESULTS/overhead.log" 2>&1
    callgrind_annotate --inclusive=yes "$RESULTS/overhead.callgrind" >"$RESULTS/overhead.txt"
fi

# The stage-by-stage instruction profile of one block.
if command -v valgrind >/dev/null && command -v callgrind_annotate >/dev/null; then
    echo "bench.sh: profiling one block stage by stage (callgrind)" >&2
    BUILD_DIR="$BUILD_DIR" scripts/profile-engine.sh >"$RESULTS/profile.md"
fi

LOAD="$(cut -d ' ' -f 1-3 /proc/loadavg)"
COMPILER="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")"
COMPILER_VERSION="$("${COMPILER:-c++}" --version | head -n 1)"
CPU_MODEL="$(sed -n 's/^model name[[:space:]]*:[[:space:]]*//p' /proc/cpuinfo | head -n 1)"

python3 - "$RESULTS" "$(date -u '+%Y-%m-%d %H:%M UTC')" "$(nproc)" "$CPU_MODEL" "$COMPILER_VERSION" \
    "$REPETITIONS" "$LOAD" <<'EOF'
import json
import sys

results, date, cores, cpu, compiler, repetitions, load_average = sys.argv[1:8]

def medians(path):
    """Median rows of a Google Benchmark JSON file by run name."""
    with open(path) as f:
        data = json.load(f)
    rows = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit(f"bench.sh: {b['name']} failed: {b.get('error_message')}")
        if b.get("aggregate_name") == "median":
            rows[b["run_name"]] = b
    return rows

plugin = medians(f"{results}/budget-plugin.json")
preset = medians(f"{results}/budget-preset.json")

def run(voices, rack):
    return plugin[f"BM_PluginBlock/voices:{voices}/rack:{rack}"]

def us(row):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[row["time_unit"]]
    return row["cpu_time"] * scale

table = []  # measure, figure, budget, verdict
failed = False

def add(measure, figure, budget=None, passed=None):
    global failed
    verdict = "-" if passed is None else ("pass" if passed else "FAIL")
    failed = failed or passed is False
    table.append((measure, figure, budget or "-", verdict))

rack_names = {0: "no effects", 1: "reverb, chorus, delay, EQ"}

# The reference: what the classic-compatible peer cost when the budgets were set (the same notes,
# 48 kHz, blocks of 256 frames), in % of one core. Each budget is a share of it.
PEER = {1: 0.17, 8: 1.11, 32: 4.56}
BUDGETS = {  # (voices, rack): (limit in % of one core, how it was set)
    (1, 0): (1.5 * PEER[1], "1.5 x the peer's 1-voice cost"),
    (8, 0): (0.8 * PEER[8], "0.8 x the peer's 8-voice cost"),
    (32, 0): (0.5 * PEER[32], "0.5 x the peer's 32-voice cost"),
    (32, 1): (1.0 * PEER[32], "the peer's 32-voice cost"),
    (0, 0): (0.1, "0.1 % of one core"),
}

def voices_title(voices):
    if voices == 0:
        return "at rest (a note played and released, tails run out)"
    return f"{voices} voice{'s' if voices > 1 else ''}"

for rack in (0, 1):
    for voices in (0, 1, 8, 32):
        row = run(voices, rack)
        share = row["cpu%"]
        budget = None
        passed = None
        if (voices, rack) in BUDGETS:
            limit, why = BUDGETS[(voices, rack)]
            budget = f"<= {limit:.3g} % ({why})"
            passed = share <= limit
        add(f"Plug-in, {voices_title(voices)}, {rack_names[rack]}: CPU share of one core",
            f"{share:.3f} % ({us(row):.1f} us/block)", budget, passed)
        if voices > 0:
            add(f"Plug-in, {voices_title(voices)}, {rack_names[rack]}: real-time factor", f"{row['rtf']:.0f} x")

# At rest an instance costs at most a tenth of what one voice costs.
rest = run(0, 0)["cpu%"]
one = run(1, 0)["cpu%"]
add("Plug-in at rest against 1 voice, no effects", f"{rest / one:.3f} of the 1-voice cost", "<= 0.1",
    rest <= 0.1 * one)

def counted_overhead():
    """(whole, engine) instructions inside the plug-in's process, or None without callgrind."""
    try:
        with open(f"{results}/overhead.txt") as f:
            lines = f.readlines()
    except OSError:
        return None
    def inclusive(marker):
        for line in lines:
            if marker in line and "thunk" not in line:
                return int(line.split()[0].replace(",", ""))
        return None
    whole = inclusive("BaseController::process(Steinberg")
    engine = inclusive("fenmarProcessor::Process(Halvorn")
    return (whole, engine) if whole and engine else None

counted = counted_overhead()
if counted:
    whole, engine = counted
    overhead = (whole - engine) / engine * 100.0
    add(f"Bridge + controller overhead per block, 8 voices, no effects: instructions (callgrind; "
        f"{whole:,} in the plug-in's process, {engine:,} in the engine's)",
        f"{overhead:.2f} % of the engine", "< 5 %", overhead < 5.0)
for rack in (0, 1):
    paired = plugin[f"BM_OverheadPaired/voices:8/rack:{rack}"]
    overhead = (paired["plugin_us"] - paired["engine_us"]) / paired["engine_us"] * 100.0
    budget, passed = ("< 5 %", overhead < 5.0) if rack == 0 and not counted else (None, None)
    add(f"Bridge + controller overhead per block, 8 voices, {rack_names[rack]}: CPU time, measured in pairs "
        f"(plug-in {paired['plugin_us']:.1f} us, engine alone {paired['engine_us']:.1f} us)",
        f"{overhead:.2f} % of the engine", budget, passed)

load = next(row for name, row in preset.items() if name.startswith("BM_PresetLoadStepTwo"))
load_ms = load["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[load["time_unit"]]
add("Full preset load, step two (slot locked)", f"{load_ms:.3f} ms", "< 5 ms", load_ms < 5.0)

def profile_section():
    """The stage-by-stage instruction profile of this run, beside the one from before the engine's
    fixed costs were cut (docs/profile-before.md), when scripts/profile-engine.sh ran."""
    try:
        with open(f"{results}/profile.md") as f:
            after = f.read()
        with open("docs/profile-before.md") as f:
            before = f.read()
    except OSError:
        return ""
    return f"""
## One block, stage by stage

Instructions per host block of 256 frames, counted by callgrind (`scripts/profile-engine.sh`):
repeatable from run to run whatever the machine's load, so the stages compare exactly. The
benchmark's preset and notes as above; "at rest" is an instance after one note was played and
released and its tails ran out (the output stage's noise and hum still sound: DAC resolution off).

Now:

{after}
Before the engine's fixed costs were cut (2026-12-18, from `docs/profile-before.md`):

{before}"""

header = ("Measure", "Figure", "Budget", "Result")
lines = ["| " + " | ".join(header) + " |", "|" + "|".join(["---"] * 4) + "|"]
lines += ["| " + " | ".join(row) + " |" for row in table]
print("\n".join(lines))

notes = f"""# Performance

Figures of `scripts/bench.sh` (Release build): 48 kHz, host blocks of 256 frames (5.33 ms), the
median of {repetitions} repetitions, CPU time of the processing thread.

- Date: {date}
- Machine: {cores} cores (`nproc`), {cpu}
- Compiler: {compiler}
- Load average when the measures ended (1, 5, 15 minutes): {load_average}

The plug-in is the built bundle `Fenmar V.vst3`, opened by path and driven through its VST3
processor as a host drives it (`bench/PluginBench.cpp`). The preset: the init voice's algorithm
(operator 2 on carrier 1; the stack 6 > 5 > 4 > 3 with feedback on 6 into carrier 3) with all six
operators sounding, 32 voices of polyphony, one held note per voice. With effects, the rack holds
reverb, chorus, digital delay and EQ in slots 1-4. The engine alone is the same engine library with
the same preset, bound through the bridge and then driven directly in its own 32-frame blocks. The
preset load is `BM_PresetLoadStepTwo` (`bench/PresetLoadBench.cpp`).

The budgets of the plug-in's own cost are shares of what a classic-compatible six-operator peer
cost for the same notes when they were set (1 voice 0.17 %, 8 voices 1.11 %, 32 voices 4.56 % of
one core, 48 kHz, blocks of 256): at most 1.5 x its cost at 1 voice, 0.8 x at 8 voices, 0.5 x at
32 voices and 1 x at 32 voices with the four effects; at rest at most 0.1 % of one core and a tenth
of the 1-voice cost. The peer itself is not part of this build and is not run here: its figures
are held fixed, so the ratios hold on this machine only as far as it runs as fast as the one they
were measured on (the instruction profile below is the machine-independent record).

The overhead of the bridge and the controller is small against the variation of CPU time on a
shared machine, so its budget is checked on instructions: callgrind counts, inside the plug-in's
`process`, the instructions of the engine's own `Process` against the whole (every block of the
8-voice run, the first blocks with their parameter changes and note-ons included). The CPU-time
rows beside it time one block of the plug-in and one of the engine alone in turn, in one process,
so that both see the same load; they still vary by a few percent from run to run.

""" + "\n".join(lines) + "\n" + profile_section()
with open("docs/performance.md.tmp", "w") as f:
    f.write(notes)
import os
os.replace("docs/performance.md.tmp", "docs/performance.md")
sys.exit(1 if failed else 0)
EOF
