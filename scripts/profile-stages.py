#!/usr/bin/env python3
"""Turns callgrind_annotate --inclusive=yes listings of pluginprofile runs into one Markdown table
of instructions per host block, one row per stage ("-": the stage was not called at all).
Usage: profile-stages.py BLOCKS LISTING..."""
import re
import sys

# (row title, indentation, function names whose inclusive counts add up to the row)
STAGES = [
    ("Whole block (controller, bridge and engine)", 0, ["Halvorn::Bench::PluginUnderTest::Process()"]),
    ("Engine", 0, ["fenmarProcessor::Process(Halvorn::Processor::ProcessData*)"]),
    ("Modulation matrix", 1, ["ModMatrix::Evaluate(", "ModMatrix::Update("]),
    ("Sequencer and arpeggiator ticks", 1, ["StepSequencer::Tick(", "StepSequencer::AdvanceWithoutGates(", "Arpeggiator::Tick("]),
    ("Parameter smoothers", 1, ["fenmarProcessor::StepSmoothers(", "fenmarProcessor::AnySmootherMoving("]),
    ("Synth, per internal sample", 1, ["SynthEngine::RenderSample("]),
    ("LFOs", 2, ["LfoBank::StepPhases(", "LfoBank::StepAmStages("]),
    ("Control tick (pitches, classic pitch envelope)", 2, ["SynthEngine::ControlTick("]),
    ("Engine-wide envelopes, per sample", 2, ["EnvelopeBank::StepAwakeEngineEnvelopes("]),
    ("Operator envelopes", 2, ["SynthEngine::AdvanceVoiceEnvelopes("]),
    ("Voice kernel: whole mix (the rows below and its upkeep)", 2, ["SynthEngine::MixLanes("]),
    ("Voice kernel: lane plan and prepared levels", 2, ["SynthEngine::BuildLanePlan(", "VoiceLanes::PrepareLevels("]),
    ("Voice kernel: render", 2, ["VoiceLanes::Render("]),
    ("Voice kernel: phases (increments that moved)", 2, ["SynthEngine::RefreshIncrements("]),
    ("Scalar mix", 2, ["SynthEngine::MixScalar("]),
    ("Output resampler", 1, ["OutputResampler::ResamplerProcess("]),
    ("Output stage (filters, noise and hum)", 1, ["OutputStage::Process("]),
    ("Effect rack", 1, ["EffectRack::Process("]),
]

LINE = re.compile(r"^\s*([\d,]+)\s+\([\s\d.]+%\)\s+(.*)$")


def inclusive_counts(path):
    counts = {}
    with open(path) as f:
        for line in f:
            m = LINE.match(line)
            if m:
                counts[m.group(2)] = int(m.group(1).replace(",", ""))
    return counts


def stage_count(counts, names):
    total = 0
    found = False
    for key, value in counts.items():
        if any(name in key for name in names):
            total += value
            found = True
    return total if found else None


def main():
    blocks = int(sys.argv[1])
    listings = [inclusive_counts(p) for p in sys.argv[2:]]
    titles = ["at rest", "1 voice", "8 voices", "32 voices", "32 voices, effects"][: len(listings)]
    print("| Stage (instructions per block) | " + " | ".join(titles) + " |")
    print("|---|" + "---|" * len(titles))
    for title, depth, names in STAGES:
        cells = []
        for counts in listings:
            n = stage_count(counts, names)
            cells.append("-" if n is None else f"{n / blocks:,.0f}")
        print(f"| {'&nbsp;&nbsp;' * depth}{title} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
