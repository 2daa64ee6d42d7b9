#!/usr/bin/env python3
"""Writes the instrument's processor description, resources/"Fenmar V.xml".

The description binds every plug-in parameter to the engine's flat parameter table by name
(`processor_paramname`), gives each parameter its items, display mapping, unit and default, and
decides which parameters the host sees. It is the contract between the engine, presets, the GUI
and hosts' saved automation, so the output must be reproducible: run this script after changing
it and commit both. `--check` compares the committed file with what the script would write and
fails on any difference (the test suite runs it).

Host-visible order (a compatibility contract: a host stores automation by position, so append
only, never reorder or remove):
  1. Global: algorithm, feedback, transpose, tuning, voice and portamento settings, mod level.
  2. Operators 1 to 6: oscillator, frequency, output, filter, level scaling, then the operator's
     amplitude envelope (classic, DADSR and MSEG settings).
  3. Envelopes: pitch envelope (with its amount), modulation envelopes 1 and 2.
  4. LFOs: LFO 1 (with pitch and amplitude depths and pitch sensitivity), LFO 2.
  5. Modulation matrix: macros 1 to 4, sources 1 to 24, destinations 1 to 24, amounts 1 to 192.
  6. Sequencer (settings, then values, ramps and gates of the 32 steps), arpeggiator.
  7. Effects: routing, then slots 1 to 4 (type, on/off, dry/wet, every effect's settings).
  8. Mix: effect chain levels and master volume.
  All of the above are automatable; after them come the non-automatable host MIDI-controller
  parameters (pitch bend, aftertouch, wheels, pedals, all notes/sounds off), which the loader
  registers for the host's MIDI-controller assignment.

Everything else is internal: data blocks, values the engine writes for display (read back,
never saved), controller switches, and parameters that presets carry but the engine has no
counterpart for.

Defaults form the classic init voice (algorithm 1, operator 1 alone at full output, ratio 1,
organ envelope, note 69 at 440 Hz); parameters that the classic voice conversion gives fixed
values to (extra envelope kinds, sequencer, arpeggiator, modulation matrix) default to those
values, so a new sound and an imported one start alike.

Python 3 standard library only.
"""

import math
import os
import sys
from xml.sax.saxutils import quoteattr

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "resources", "Fenmar V.xml")
VERSION = "1.10.0"

OPERATORS = range(1, 7)


def fmt(x):
    """A number as the shortest text that reads back as the same 32-bit float."""
    if isinstance(x, int):
        return str(x)
    if x == int(x) and abs(x) < 1e9:
        return str(int(x))
    for digits in range(1, 10):
        text = "%.*g" % (digits, x)
        if abs(float(text) - x) <= abs(x) * 1e-9:
            return text
    return "%.9g" % x


# --- Display curves that the mapping tags cannot express exactly: mapping tables ----------------


def audio_taper(x):
    """The engine's knob bend for effect rates and frequencies (T(0.5) = 0.1)."""
    return ((((1.92725 * x - 2.4292266) * x + 1.5810138) * x - 0.1339677) * x + 0.054930616) * x


def level_db(v):
    """Chain levels and master volume: g(v) in decibels (-80 dB at 0, +24 dB at 1)."""
    g = math.exp(math.exp(-3.0 * v) * -12.60079934189363 + 3.390458969917448)
    return 20.0 * math.log10(g)


# The position of 0 dB on the level curve.
LEVEL_UNITY = -math.log(3.390458969917448 / 12.60079934189363) / 3.0

TABLE_POINTS = 33


def table_values(function):
    values = [function(i / (TABLE_POINTS - 1)) for i in range(TABLE_POINTS)]
    texts = []
    previous = None
    for v in values:
        text = "%.6g" % v
        if previous is not None and float(text) <= previous:
            raise SystemExit("mapping table not increasing at " + text)
        previous = float(text)
        texts.append(text)
    return ",".join(texts)


MAPPING_TABLES = [
    ("LevelDb", lambda x: level_db(x)),
    ("FlangerRateHz", lambda x: 0.05 + 1.95 * audio_taper(x)),
    ("EqLowFreqHz", lambda x: 20.0 + 280.0 * audio_taper(x)),
    ("EqMidFreqHz", lambda x: 250.0 + 4750.0 * audio_taper(x)),
    ("EqHighFreqHz", lambda x: 1000.0 + 19000.0 * audio_taper(x)),
]

# --- Named item lists -------------------------------------------------------------------------


def note_name(note):
    names = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
    return names[note % 12] + str(note // 12 - 2)


WAVE_NAMES = [
    "Sine", "Cosine", "Parabolic Sine", "Triangle", "Soft Square", "Square", "Parabola", "Smooth Saw",
    "Saw", "Sine Squared", "Half Sine", "Half Sine Squared", "Double Sine", "Double Sine Squared",
    "Double Rectified Sine", "Double Rectified Sine Sq", "Rectified Sine", "Quarter Pulses", "Pulse",
    "Additive 1", "Additive 2", "Additive 3", "Additive 4", "Additive 5", "Additive 6",
]

MOD_SOURCES = (["None", "Pitch Bend", "Mod Wheel", "Aftertouch", "Velocity", "Expression", "Key", "Breath",
                "LFO 1", "LFO 2", "Sequencer", "Mod Env 1", "Mod Env 2", "Pitch Env"]
               + ["Op %d Env" % n for n in OPERATORS]
               + ["Op %d Level Scaling" % n for n in OPERATORS]
               + ["Macro %d" % n for n in range(1, 5)])


def mod_destinations():
    names = ["None", "Output Volume", "Key Transpose", "Tuning", "Feedback", "Arp Rate", "Seq Length",
             "Seq Rate", "Seq Rate Straight"]
    rows = (["Level", "Coarse", "Detune", "Pitch", "Feedback", "Pan", "EG Rate Multiply", "DADSR Delay",
             "DADSR Attack", "DADSR Decay", "DADSR Sustain", "DADSR Release"]
            + ["EG Rate %d" % i for i in range(1, 5)] + ["EG Level %d" % i for i in range(1, 5)]
            + ["Filter Cutoff", "Filter Resonance"])
    for row in rows:
        names += ["Op %d %s" % (n, row) for n in OPERATORS]
    names += ["LFO 1 Rate", "LFO 2 Rate", "LFO 1 Delay", "LFO 2 Delay", "LFO 1 Amplitude", "LFO 2 Amplitude"]
    names += ["FX %d Dry/Wet" % n for n in range(1, 5)]
    names += ["Mod Level", "Carrier EG Rate", "Modulator EG Rate"]
    return names


MOD_DESTINATIONS = mod_destinations()

# Lists whose engine values differ from the item positions carry them explicitly.
ITEM_LISTS = [
    ("OffOn", ["Off", "On"]),
    # On/off switches over an engine bypass: "On" sends the engine's 0 (not bypassed).
    ("OnOffOverBypass", [("Off", 1), ("On", 0)]),
    ("PolyMode", [("Mono", 1), ("Poly", 0)]),
    ("OscWaves", WAVE_NAMES),
    ("OscPolarity", ["Normal", "Inverted"]),
    ("OscMode", ["Ratio", "Fixed"]),
    ("CoarseRatios", ["0.25", "0.5"] + [str(r) for r in range(1, 65)]),
    ("FilterModes", ["Low Pass", "Band Pass", "High Pass"]),
    ("LevelScaleModes", ["Break Point", "Curve"]),
    ("LevelScaleCurves", ["-Lin", "-Exp", "+Exp", "+Lin"]),
    ("BreakPoints", [note_name(21 + i) for i in range(100)]),
    ("EnvModes", ["Classic", "DADSR", "MSEG"]),
    ("SyncRateMultipliers", ["1/8", "1/4", "1/2", "3/4", "1", "2", "4", "8"]),
    ("LfoWaves", ["Triangle", "Saw Down", "Saw Up", "Square", "Sine", "Sample & Hold"]),
    ("LfoSyncRates", ["8/1", "7/1", "6/1", "5/1", "4/1", "3/1", "2/1", "1/1", "1/2", "1/2T", "1/4", "1/4T",
                      "1/8", "1/8T", "1/16", "1/16T", "1/32"]),
    ("ModSources", MOD_SOURCES),
    ("ModDestinations", MOD_DESTINATIONS),
    ("SeqSyncRates", ["1/32", "1/16T", "1/16", "1/8T", "1/8", "1/4T", "1/4", "1/2T", "1/2", "1/1", "2/1",
                      "3/1", "4/1", "5/1", "6/1", "7/1", "8/1"]),
    ("SeqModes", ["Forward", "Backward", "Ping-Pong", "Random"]),
    ("ArpSyncRates", ["1/1", "1/2", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/64"]),
    ("ArpModes", ["As Played", "Up", "Down", "Up/Down", "Up/Down Exclusive", "Random"]),
    ("MonoPortaModes", ["Full Time", "Fingered"]),
    ("PolyPortaModes", ["Retain", "Follow"]),
    ("Polyphony", [("1", 0), ("2", 1), ("3", 2), ("4", 3), ("6", 5), ("8", 7), ("10", 9), ("12", 11),
                   ("16", 15), ("32", 31)]),
    ("FxRouting", ["Serial", "Split"]),
    ("FxTypes", ["None", "Analog Delay", "Chorus", "Digital Delay", "Phaser", "Reverb", "Filter", "Overdrive",
                 "Flanger", "Bit Crusher", "EQ", "Compressor"]),
    ("DelaySyncBeats", ["1/32", "1/16", "1/12", "1/8", "1/6", "1/4", "1/3", "3/8", "1/2", "2/3", "3/4", "1",
                        "4/3", "3/2", "2", "3", "4"]),
]

# --- Parameters ---------------------------------------------------------------------------------


class Param:
    """One `param` element. kind: "float", "list" or "data"."""

    def __init__(self, name, engine, kind="float", display=None, group=None, default=None, items=None,
                 unit=None, mapping=None, data_size=None, data_init=None, attributes=None):
        self.name = name
        self.engine = engine  # engine parameter name, or None when not transmitted
        self.kind = kind
        self.display = display
        self.group = group
        self.default = default
        self.items = items  # ("list", name) | ("range", first, last) for list parameters
        self.unit = unit
        self.mapping = mapping  # ("tag", tag, min, max) | ("table", name)
        self.data_size = data_size
        self.data_init = data_init  # list of byte values
        self.attributes = attributes or []

    def element(self):
        a = [("name", self.name)]
        if self.display and self.display != self.name:
            a.append(("display_name", self.display))
        if self.group:
            a.append(("group_name", self.group))
        if self.engine is None:
            a.append(("transmittedtoprocessor", "0"))
        elif self.engine != self.name:
            a.append(("processor_paramname", self.engine))
        if self.unit:
            a.append(("unit", self.unit))
        if self.mapping:
            if self.mapping[0] == "tag":
                a += [("mapping", self.mapping[1]), ("mapping-min", fmt(self.mapping[2])),
                      ("mapping-max", fmt(self.mapping[3]))]
            else:
                a.append(("mapping-table", self.mapping[1]))
        if self.kind == "list":
            a.append(("default_item", str(self.default or 0)))
        elif self.kind == "data":
            a.append(("datasize", str(self.data_size)))
            if self.data_init is not None:
                a += [("datainittype", "bytes"), ("datainitval", ",".join(str(b) for b in self.data_init))]
        elif self.default is not None:
            a.append(("defaultvalnorm", fmt(self.default)))
        a += self.attributes
        head = "<param " + " ".join("%s=%s" % (k, quoteattr(v)) for k, v in a)
        if self.kind != "list":
            return [head + "/>"]
        if self.items[0] == "list":
            child = '<item_list name=%s/>' % quoteattr(self.items[1])
        else:
            child = '<item from="%d" to="%d"/>' % (self.items[1], self.items[2])
        return [head + ">" + child + "</param>"]


def flt(name, engine, default, group, unit=None, mapping=None, display=None, attributes=None):
    return Param(name, engine, "float", display, group, default, None, unit, mapping, attributes=attributes)


def lst(name, engine, items, default, group, display=None, unit=None, attributes=None):
    return Param(name, engine, "list", display, group, default, items, unit, attributes=attributes)


def rng(first, last):
    return ("range", first, last)


def named(list_name):
    return ("list", list_name)


def linear(lo, hi):
    return ("tag", "linear", lo, hi)


PERCENT = linear(0, 100)
BIPOLAR_PERCENT = linear(-100, 100)
LEVEL_99 = linear(0, 99)


def exp_tag(order, lo, hi):
    return ("tag", "Exp(%s)" % fmt(order), lo, hi)


def x_tag(power, lo, hi):
    return ("tag", "X(%s)" % fmt(power), lo, hi)


def exp_default(order, lo, hi, display):
    """Normalised position of a display value on an Exp(order) curve."""
    y = (display - lo) / (hi - lo)
    return math.log(y * (math.exp(order) - 1.0) + 1.0) / order


# Flags of the parameters that only show what the engine writes: read back, never saved, never
# marking the preset modified or entering the undo history, and never pushed to the engine.
DISPLAY_FLAGS = [("enginelistener", "1"), ("savedinstate", "0"), ("savedinpreset", "0"), ("notsetmodified", "1"),
                 ("historyignorefromprocessor", "1"), ("ignoreonload", "1")]


def q99(x):
    """A classic 0..99 value as a normalised one."""
    return x / 99.0


# --- The classic voice conversion's fixed envelope values, used as defaults --------------------

# Per envelope: MSEG (free set) levels and rates 0..3, synced set levels and rates, DADSR times and levels.
EXTRA_ENVELOPE_DEFAULTS = {
    "op": {
        "ms_levels": [0, 1, 1, 0], "ms_rates": [0, 0.000002, 0.006233558, 0.00016651685],
        "sync_levels": [0, 1, 1, 0], "sync_rates": [0, 0, 0.124352, 0],
        "dadsr": {"Attack": 0, "Decay": 0.033471074, "Delay": 0, "Peak": 1, "Release": 0.001, "Sustain": 1},
        "bipolar": 0,
    },
    "mod": {
        "ms_levels": [0, 1, 0, 0], "ms_rates": [0, 0.000002, 0.006233558, 0.00094594597],
        "sync_levels": [0.5, 0.5, 0.5, 0.5], "sync_rates": [0, 0, 0, 0],
        "dadsr": {"Attack": 0, "Decay": 0.03332051, "Delay": 0, "Peak": 1, "Release": 0.001578385, "Sustain": 1},
        "bipolar": 0,
    },
    "pitch": {
        "ms_levels": [0.5, 0.5, 0.5, 0.5], "ms_rates": [0, 0, 0.0012495961, 0.007255953],
        "sync_levels": [0.5, 0.5, 0.5, 0.5], "sync_rates": [0, 0, 0.07019582, 0.023398604],
        "dadsr": {"Attack": 0, "Decay": 0.010295231, "Delay": 0, "Peak": 1, "Release": 0, "Sustain": 0},
        "bipolar": 1,
    },
}

# Points of the multi-segment envelopes: "MS Last Active Pt" item 3 (four points, 0 to 3).
MSEG_LAST_POINT = 3


def envelope(prefix, engine_prefix, group, kind, classic_rates, classic_levels, mode):
    """The automatable parameters of one envelope and its display parameters (two lists).

    prefix: "Op 1", "Pitch", "Mod 1"; engine_prefix: "Op1", "Pitch", "Mod1".
    The multi-segment envelope's "MS Rate k" is the time to reach point k; point 0 is where the
    envelope starts, so "MS Rate 0" (and "MS Sync Rate 0") has no engine counterpart: presets
    carry it and it stays in the plug-in (an internal parameter, see not_transmitted_rates).
    """
    d = EXTRA_ENVELOPE_DEFAULTS[kind]
    p = prefix + " "
    e = engine_prefix
    out = [
        lst(p + "EG Mode", e + "EnvMode", named("EnvModes"), mode, group),
        lst(p + "Key Rate Scale", e + "RateScale", rng(0, 7), 0, group),
        flt(p + "Rate Multiply", e + "RateMul", 0.5, group, "x", exp_tag(4.60517019, 0.1, 10)),
        lst(p + "Sync Rate Multiply", e + "SyncRateMul", named("SyncRateMultipliers"), 4, group),
    ]
    out += [flt(p + "EG Rate %d" % k, e + "FenmarRate%d" % k, q99(classic_rates[k - 1]), group, None, LEVEL_99)
            for k in range(1, 5)]
    out += [flt(p + "EG Level %d" % k, e + "FenmarLevel%d" % k, q99(classic_levels[k - 1]), group, None, LEVEL_99)
            for k in range(1, 5)]
    for stage in ["Delay", "Attack", "Decay", "Release"]:
        out.append(flt(p + "DADSR " + stage, e + "Adsr" + stage, d["dadsr"][stage], group, "s", linear(0, 30)))
    for stage in ["Peak", "Sustain"]:
        out.append(flt(p + "DADSR " + stage, e + "Adsr" + stage, d["dadsr"][stage], group, "%", PERCENT))
    out += [
        lst(p + "MS Last Active Pt", e + "MsegNum", rng(0, 15), MSEG_LAST_POINT, group),
        lst(p + "MS Sync Last Active Pt", e + "MsegSyncNum", rng(0, 15), MSEG_LAST_POINT, group),
        lst(p + "MSEG Sync On/Off", e + "MsegSync", named("OffOn"), 0, group),
        lst(p + "MSEG Loop On/Off", e + "MsegLoop", named("OffOn"), 0, group),
        lst(p + "MS Loop Start", e + "MsegLoopStart", rng(1, 16), 0, group),
        lst(p + "MS Loop End", e + "MsegLoopEnd", rng(1, 16), 0, group),
        lst(p + "MS Sync Loop Start", e + "MsegSyncLoopStart", rng(1, 16), 0, group),
        lst(p + "MS Sync Loop End", e + "MsegSyncLoopEnd", rng(1, 16), 0, group),
        lst(p + "MSEG Bipolar On/Off", e + "MsegBipolar", named("OffOn"), d["bipolar"], group),
    ]

    def point_default(values, k):
        return values[k] if k < len(values) else 0

    out += [flt(p + "MS Rate %d" % k, e + "MsegRate%d" % k, point_default(d["ms_rates"], k), group, "s",
                linear(0, 120)) for k in range(1, 16)]
    out += [flt(p + "MS Sync Rate %d" % k, e + "MsegSyncRate%d" % k, point_default(d["sync_rates"], k), group)
            for k in range(1, 16)]
    out += [flt(p + "MS Level %d" % k, e + "MsegLevel%d" % k, point_default(d["ms_levels"], k), group, "%",
                PERCENT) for k in range(0, 16)]
    out += [flt(p + "MS Sync Level %d" % k, e + "MsegSyncLevel%d" % k, point_default(d["sync_levels"], k), group,
                "%", PERCENT) for k in range(0, 16)]
    # "MS Curve k" bends the segment that reaches point k (0.5 = straight).
    out += [flt(p + "MS Curve %d" % k, e + "MsegCurve%d" % (k - 1), 0.5, group, None, linear(-10, 10))
            for k in range(1, 16)]
    out += [flt(p + "MS Sync Curve %d" % k, e + "MsegSyncCurve%d" % (k - 1), 0.5, group, None, linear(-10, 10))
            for k in range(1, 16)]

    display = [
        lst(p + "EG State", e + "FenmarState", rng(0, 5), 0, group, attributes=DISPLAY_FLAGS),
        flt(p + "EG Pos", e + "FenmarPos", 0, group, attributes=DISPLAY_FLAGS),
        lst(p + "DADSR State", e + "AdsrState", rng(0, 5), 0, group, attributes=DISPLAY_FLAGS),
        flt(p + "DADSR Pos", e + "AdsrPos", 0, group, attributes=DISPLAY_FLAGS),
        lst(p + "MS State", e + "MsegState", rng(0, 15), 0, group, attributes=DISPLAY_FLAGS),
        flt(p + "MS Pos", e + "MsegPos", 0, group, attributes=DISPLAY_FLAGS),
        lst(p + "MS Sync State", e + "MsegSyncState", rng(0, 15), 0, group, attributes=DISPLAY_FLAGS),
        flt(p + "MS Sync Pos", e + "MsegSyncPos", 0, group, attributes=DISPLAY_FLAGS),
    ]
    return out, display


def not_transmitted_rates(prefix, kind, group):
    d = EXTRA_ENVELOPE_DEFAULTS[kind]
    return [flt(prefix + " MS Rate 0", None, d["ms_rates"][0], group, "s", linear(0, 120)),
            flt(prefix + " MS Sync Rate 0", None, d["sync_rates"][0], group)]


# --- The sections -----------------------------------------------------------------------------

# Classic init voice: rates 99, levels 99 99 99 0; pitch envelope levels at the centre (50).
INIT_RATES = [99, 99, 99, 99]
INIT_LEVELS = [99, 99, 99, 0]
PITCH_LEVELS = [50, 50, 50, 50]

# Fixed frequency of the classic init voice: 10 Hz, on the engine's cubic 0.37..20000 Hz curve.
FIXED_FREQ_DEFAULT = ((10.0 - 0.37) / 19999.63) ** (1.0 / 3.0)
# Operator filter resonance Q = 0.707 on the engine's cubic 0.5..10 curve.
FILTER_Q_DEFAULT = ((0.70710678 - 0.5) / 9.5) ** (1.0 / 3.0)


def global_params():
    g = "Global"
    return [
        # Not sent: the algorithm reaches the engine as the "Algorithm Matrix" data block.
        lst("Algorithm", None, rng(1, 32), 0, g),
        lst("Feedback", "Feedback", rng(0, 7), 0, g),
        lst("Key Transpose", "KeyTranspose", rng(-24, 24), 24, g, unit="st"),
        lst("Master Tuning", "Tuning", rng(-64, 63), 64, g),
        lst("Poly Mode", "MonoMode", named("PolyMode"), 1, g),
        lst("Unison Voices", "NumUnison", rng(1, 32), 0, g),
        flt("Unison Detune", "UnisonDetune", 0.2, g, "%", PERCENT),
        lst("Pitch Bend Range", "PitchBendRange", rng(0, 24), 2, g, unit="st"),
        lst("Pitch Bend Step", "PitchBendStep", rng(0, 24), 0, g, unit="st"),
        lst("Porta On/Off", "PortaPedal", named("OffOn"), 0, g),
        lst("Mono Porta Mode", "PortaMono", named("MonoPortaModes"), 0, g),
        lst("Poly Porta Mode", "PortaPoly", named("PolyPortaModes"), 0, g),
        lst("Porta Gliss", "PortaGliss", named("OffOn"), 0, g),
        lst("Porta Time", "PortaTime", rng(0, 99), 0, g),
        lst("Velocity Range", "VelocityRange", named("OffOn"), 0, g),
        lst("DAC Resolution", "DacMode", named("OffOn"), 0, g),
        flt("Mod Level", "ModLevel", 0.5, g, "%", BIPOLAR_PERCENT),
    ]


def operator_params(n):
    g = "Operator %d" % n
    p = "Op %d " % n
    e = "Op%d" % n
    out = [
        # The engine's "Mute" sounds the operator from one half upwards: an on/off switch.
        lst(p + "Mute", e + "Mute", named("OffOn"), 1, g, display=p + "On/Off"),
        lst(p + "Osc On/Off", e + "OscBypass", named("OnOffOverBypass"), 1, g),
        lst(p + "Osc Wave", e + "OscWave", named("OscWaves"), 0, g),
        lst(p + "Polarity", e + "Polarity", named("OscPolarity"), 0, g),
        lst(p + "Osc Mode", e + "OscMode", named("OscMode"), 0, g),
        lst(p + "Osc Retrig", e + "OscRetrig", named("OffOn"), 1, g),
        lst(p + "Freq Coarse", e + "FreqCoarse", named("CoarseRatios"), 2, g),
        flt(p + "Freq Fine", e + "FreqFine", 0, g, "%", PERCENT),
        flt(p + "Freq Fixed", e + "FreqFixed", FIXED_FREQ_DEFAULT, g, "Hz", x_tag(3, 0.37, 20000)),
        lst(p + "Detune", e + "Detune", rng(-15, 15), 15, g),
        lst(p + "Output Level", e + "OutputLevel", rng(0, 99), 99 if n == 1 else 0, g),
        lst(p + "Velocity Sens", e + "VelocitySens", rng(0, 7), 0, g),
        lst(p + "Amp Mod Sens", e + "AmpModSens", rng(0, 3), 0, g),
        flt(p + "Feedback", e + "Feedback", 0, g, None, linear(0, 7)),
        flt(p + "Carrier Pan", e + "CarrierPan", 0.5, g, "%", BIPOLAR_PERCENT),
        lst(p + "Pitch EG On/Off", e + "PitchEnvBypass", named("OnOffOverBypass"), 1, g),
        # Every operator's filter starts off: a filter wide open still costs its work in every
        # voice and is not quite transparent; a sound that wants it switches it on.
        lst(p + "Filter On/Off", e + "Filter", named("OffOn"), 0, g),
        lst(p + "Filter Mode", e + "FilterMode", named("FilterModes"), 0, g),
        lst(p + "Filter Key Follow", e + "FilterKbdFollow", named("OffOn"), 0, g),
        flt(p + "Filter Cutoff", e + "FilterFreq", 1.0, g, "Hz", x_tag(3, 0.1, 20000)),
        flt(p + "Filter Resonance", e + "FilterQ", FILTER_Q_DEFAULT, g, None, x_tag(3, 0.5, 10)),
        lst(p + "Level Scaling Mode", e + "LevelScaleMode", named("LevelScaleModes"), 0, g),
        lst(p + "Level Scale Break Point", e + "LevelScaleBreakPt", named("BreakPoints"), 39, g),
        lst(p + "Level Scale Depth L", e + "LevelScaleDepthL", rng(0, 99), 0, g),
        lst(p + "Level Scale Depth R", e + "LevelScaleDepthR", rng(0, 99), 0, g),
        lst(p + "Level Scale Curve L", e + "LevelScaleCurveL", named("LevelScaleCurves"), 0, g),
        lst(p + "Level Scale Curve R", e + "LevelScaleCurveR", named("LevelScaleCurves"), 0, g),
    ]
    env, display = envelope("Op %d" % n, e, g, "op", INIT_RATES, INIT_LEVELS, 0)
    return out + env, display


def lfo_params(n):
    g = "LFO %d" % n
    p = "LFO %d " % n
    e = "Lfo%d" % n
    out = [
        lst(p + "Wave", e + "Wave", named("LfoWaves"), 0, g),
        lst(p + "Rate", e + "Rate", rng(0, 99), 35, g),
        lst(p + "Sync", e + "Sync", named("OffOn"), 0, g),
        lst(p + "Sync Rate", e + "Ratio", named("LfoSyncRates"), 7, g),
        lst(p + "Delay", e + "Delay", rng(0, 99), 0, g),
        lst(p + "Retrig", e + "Retrig", named("OffOn"), 1 if n == 1 else 0, g),
    ]
    if n == 1:
        out += [
            lst("LFO 1 PMD", "Lfo1PmDepth", rng(0, 99), 0, g),
            lst("LFO 1 AMD", "Lfo1AmDepth", rng(0, 99), 0, g),
            lst("Pitch Mod Sens", "PitchModSens", rng(0, 7), 3, g),
        ]
    display = [flt(p + "Phase", e + "Phase", 0, g, attributes=DISPLAY_FLAGS)]
    return out, display


# The classic voice conversion's fixed modulation routing (vibrato on the wheel, the four macros
# on cutoff, modulation level and the envelope rates), the default of every new sound too.
MATRIX_SOURCES = {7: 9, 8: 2, 17: 26, 18: 27, 19: 28, 20: 29}
MATRIX_DESTINATIONS = {7: 3, 8: 146, 17: 129, 18: 130, 19: 131, 20: 132, 21: 133, 22: 151, 23: 152, 24: 153}
MATRIX_AMOUNTS = {55: 0.8005, 64: 1.0, 129: 0.95, 130: 0.95, 131: 0.95, 132: 0.95, 133: 0.95, 142: 0.51,
                  151: 0.0, 160: 0.0}


def matrix_params():
    g = "Mod Matrix"
    out = [flt("Macro %d" % k, "Macro%d" % k, 0.5, "Macros", "%", BIPOLAR_PERCENT) for k in range(1, 5)]
    out += [lst("Mod Matrix Source %d" % k, "ModSource%d" % k, named("ModSources"), MATRIX_SOURCES.get(k, 0), g)
            for k in range(1, 25)]
    out += [lst("Mod Matrix Destination %d" % k, "ModDest%d" % k, named("ModDestinations"),
                MATRIX_DESTINATIONS.get(k, 0), g) for k in range(1, 25)]
    # 0.5 is no modulation; the amount runs from -100 % to +100 %.
    out += [flt("Mod Matrix Amount %d" % k, "ModAmount%d" % k, MATRIX_AMOUNTS.get(k, 0.5), g, "%",
                BIPOLAR_PERCENT) for k in range(1, 193)]
    return out


def sequencer_params():
    g = "Sequencer"
    out = [
        lst("Seq On/Off", "SeqBypass", named("OnOffOverBypass"), 1, g),
        lst("Seq Sync", "SeqSync", named("OffOn"), 1, g),
        lst("Seq Tempo", "SeqRatio", named("SeqSyncRates"), 2, g, display="Seq Sync Rate"),
        flt("Seq Resolution", "SeqRate", 0.032966126, g, "s", exp_tag(-3, 0.01, 10), display="Seq Step Time"),
        lst("Seq Mode", "SeqMode", named("SeqModes"), 0, g),
        lst("Seq Free Run", "SeqFreeRun", named("OffOn"), 0, g),
        lst("Seq Steps", "SeqSteps", rng(2, 32), 6, g),
    ]
    out += [flt("Seq Value %d" % k, "SeqValue%d" % k, 0.5, g, "%", BIPOLAR_PERCENT) for k in range(1, 33)]
    out += [lst("Seq Ramp %d" % k, "SeqRamp%d" % k, named("OffOn"), 0, g) for k in range(1, 33)]
    out += [lst("Seq Gate %d" % k, "SeqGate%d" % k, named("OffOn"), 0, g) for k in range(1, 33)]
    a = "Arpeggiator"
    out += [
        lst("Arp On/Off", "Arp", named("OffOn"), 0, a),
        lst("Arp Hold", "ArpHold", named("OffOn"), 0, a),
        lst("Arp Sync", "ArpSync", named("OffOn"), 1, a),
        flt("Arp Rate", "ArpRate", 1.0, a, "Hz", exp_tag(3, 0.01, 50)),
        lst("Arp Ratio", "ArpRatio", named("ArpSyncRates"), 6, a, display="Arp Sync Rate"),
        lst("Arp Mode", "ArpMode", named("ArpModes"), 1, a),
        lst("Arp Octave", "ArpOctave", rng(1, 5), 0, a),
    ]
    display = [flt("Seq State", "SeqState", 0, g, attributes=DISPLAY_FLAGS)]
    return out, display


# Effect slot settings in engine order (local index 3 onwards): suffix, engine suffix, then
# either ("float", default, unit, mapping) or ("list", items, default).
FX_SETTINGS = [
    ("Analog Delay Time", "AnalogDelayTime", "float", 0.5, "s", x_tag(2, 0.012, 1)),
    ("Analog Delay Feedback", "AnalogDelayFeedback", "float", 0.4, "%", PERCENT),
    ("Analog Delay Tone", "AnalogDelayTone", "float", 0.5, "%", PERCENT),
    ("Analog Delay Rate", "AnalogDelayRate", "float", 0.3, "Hz", exp_tag(6.5, 0.5, 10)),
    ("Analog Delay Depth", "AnalogDelayDepth", "float", 0.3, "%", PERCENT),
    ("Chorus Voices", "ChorusType", "list", rng(1, 3), 1),
    ("Chorus Rate", "ChorusRate", "float", 0.1, "Hz", linear(0.04, 8.5)),
    ("Chorus Amount", "ChorusAmount", "float", 0.5, "%", PERCENT),
    ("Chorus Delay", "ChorusDelay", "float", 0.3, "ms", linear(0, 25)),
    ("Chorus Width", "ChorusStereoWidth", "float", 0.8, "%", PERCENT),
    ("Digital Delay Time", "DigiDelayTime", "float", 0.8, "ms", exp_tag(3, 400.0 / 44.1, 1000)),
    ("Digital Delay Sync Rate", "DigiDelayRatio", "list", named("DelaySyncBeats"), 11),
    ("Digital Delay Feedback", "DigiDelayFeedback", "float", 0.4, "%", PERCENT),
    ("Digital Delay Sync", "DigiDelaySync", "list", named("OffOn"), 0),
    ("Digital Delay Ping Pong", "DigiDelayPingPong", "list", named("OffOn"), 0),
    ("Phaser Rate 1", "PhaserRate1", "float", 0.3, "Hz", exp_tag(5, 0, 12)),
    ("Phaser Sync Rate 1", "PhaserRatio1", "float", 0.5, None, None),
    ("Phaser Depth 1", "PhaserDepth1", "float", 0.5, "%", PERCENT),
    ("Phaser Rate 2", "PhaserRate2", "float", 0.35, "Hz", exp_tag(5, 0, 12)),
    ("Phaser Sync Rate 2", "PhaserRatio2", "float", 0.5, None, None),
    ("Phaser Depth 2", "PhaserDepth2", "float", 0.5, "%", PERCENT),
    ("Phaser Feedback", "PhaserFeedback", "float", 0.3, "%", PERCENT),
    ("Phaser Sync", "PhaserSync", "list", named("OffOn"), 0),
    ("Phaser Dual Mode", "PhaserDualMode", "list", named("OffOn"), 0),
    ("Reverb Pre-Delay", "ReverbDelay", "float", 0.05, "ms", linear(0, 500)),
    ("Reverb Size", "ReverbSize", "float", 0.5, "%", PERCENT),
    ("Reverb Width", "ReverbWidth", "float", 1.0, "%", PERCENT),
    ("Reverb Tone", "ReverbTone", "float", 0.5, "%", PERCENT),
    ("Reverb Tame", "ReverbTame", "list", named("OffOn"), 0),
    ("Reverb Gain", "ReverbGain", "float", 0.5, "dB", linear(-12, 12)),
    ("Filter Mode", "FilterMode", "list", named("FilterModes"), 0),
    ("Filter Cutoff", "FilterFreq", "float", 0.5, "Hz", x_tag(3, 0.1, 20000)),
    ("Filter Resonance", "FilterQ", "float", FILTER_Q_DEFAULT, None, x_tag(3, 0.5, 10)),
    ("Overdrive Drive", "OverdriveDrive", "float", 0.5, "%", PERCENT),
    ("Overdrive Tone", "OverdriveTone", "float", 0.5, "%", PERCENT),
    ("Overdrive Level", "OverdriveLevel", "float", 0.5, "%", PERCENT),
    ("Flanger Rate", "FlangerRate", "float", 0.3, "Hz", ("table", "FlangerRateHz")),
    ("Flanger Depth", "FlangerDepth", "float", 0.5, "%", PERCENT),
    ("Flanger Delay", "FlangerDelay", "float", 0.5, "%", PERCENT),
    ("Flanger Feedback", "FlangerFeedback", "float", 0.5, "%", linear(-85, 85)),
    ("Bit Crusher Rate", "DestroyRate", "float", 1.0, "%", PERCENT),
    ("Bit Crusher Bits", "DestroyBits", "list", rng(2, 14), 6),
    ("Bit Crusher Distortion", "DestroyDistort", "float", 0.5, "%", PERCENT),
    ("Bit Crusher Clip", "DestroyClip", "float", 1.0, "dB", linear(-30, 0)),
    ("Bit Crusher Tone", "DestroyTone", "float", 1.0, "Hz", exp_tag(math.log(100.0), 200, 20000)),
    ("Bit Crusher Level", "DestroyLevel", "float", 0.5, "dB", linear(-20, 20)),
    ("EQ Low Freq", "EqLowFreq", "float", 0.5, "Hz", ("table", "EqLowFreqHz")),
    ("EQ Low Gain", "EqLowGain", "float", 0.5, "dB", linear(-18, 18)),
    ("EQ Mid Freq", "EqMidFreq", "float", 0.5, "Hz", ("table", "EqMidFreqHz")),
    ("EQ Mid Width", "EqMidWidth", "float", 0.5, "%", PERCENT),
    ("EQ Mid Gain", "EqMidGain", "float", 0.5, "dB", linear(-18, 18)),
    ("EQ High Freq", "EqHighFreq", "float", 0.5, "Hz", ("table", "EqHighFreqHz")),
    ("EQ High Gain", "EqHighGain", "float", 0.5, "dB", linear(-18, 18)),
    ("Comp Input Gain", "CompInGain", "float", 0.5, "dB", linear(-12, 12)),
    ("Comp Threshold", "CompThresh", "float", 0.6, "dB", linear(-50, 0)),
    ("Comp Ratio", "CompRatio", "float", exp_default(3, 1, 20, 4), None, exp_tag(3, 1, 20)),
    ("Comp Attack", "CompAttack", "float", exp_default(3, 0.1, 1000, 10), "ms", exp_tag(3, 0.1, 1000)),
    ("Comp Release", "CompRelease", "float", exp_default(3, 5, 2000, 200), "ms", exp_tag(3, 5, 2000)),
    ("Comp Output Gain", "CompOutGain", "float", 1.0 / 3.0, "dB", linear(-24, 48)),
]


def effect_params():
    out = [lst("FX Routing", "FxMode", named("FxRouting"), 0, "Effects")]
    display = []
    for n in range(1, 5):
        g = "FX %d" % n
        p = "FX %d " % n
        e = "Fx%d" % n
        out += [
            lst(p + "Type", e + "Type", named("FxTypes"), 0, g),
            lst(p + "On/Off", e + "Bypass", named("OnOffOverBypass"), 1, g),
            flt(p + "Dry/Wet", e + "DryWet", 0.5, g, "%", PERCENT),
        ]
        for setting in FX_SETTINGS:
            suffix, engine, kind = setting[0], setting[1], setting[2]
            if kind == "float":
                out.append(flt(p + suffix, e + engine, setting[3], g, setting[4], setting[5]))
            else:
                out.append(lst(p + suffix, e + engine, setting[3], setting[4], g))
        display.append(flt(p + "Comp Meter", e + "CompMeter", 0, g, attributes=DISPLAY_FLAGS))
    return out, display


def mix_params():
    g = "Mix"
    return [
        flt("FX Mix 1", "FxMix1", LEVEL_UNITY, g, "dB", ("table", "LevelDb")),
        flt("FX Mix 2", "FxMix2", LEVEL_UNITY, g, "dB", ("table", "LevelDb")),
        flt("Master Volume", "MasterVol", LEVEL_UNITY, g, "dB", ("table", "LevelDb")),
    ]


# Host MIDI controllers: not automatable, never saved; the loader registers them for the host's
# MIDI-controller assignment. Both "all off" messages reach the engine; the sound-off one as a
# panic (the engine's "Panic"), which the controller's own "Panic" parameter sends too.
MIDI_ATTRIBUTES = [("vstnoflag", "1"), ("savedinstate", "0"), ("savedinpreset", "0"), ("notsetmodified", "1")]


def midi_params():
    g = "MIDI"
    return [
        flt("VST3_PitchBend", "PitchBend", 0.5, g, display="Pitch Bend", attributes=MIDI_ATTRIBUTES),
        flt("VST3_AfterTouch", "AfterTouch", 0, g, display="Aftertouch", attributes=MIDI_ATTRIBUTES),
        flt("VST3_CtrlModWheel", "ModWheel", 0, g, display="Mod Wheel", attributes=MIDI_ATTRIBUTES),
        flt("VST3_CtrlBreath", "BreathCtrl", 0, g, display="Breath", attributes=MIDI_ATTRIBUTES),
        flt("VST3_CtrlExpression", "VolPedal", 1.0, g, display="Expression", attributes=MIDI_ATTRIBUTES),
        flt("VST3_CtrlSustainOnOff", "SustainPedal", 0, g, display="Sustain", attributes=MIDI_ATTRIBUTES),
        flt("VST3_CtrlAllNotesOff", "AllNotesOff", 0, g, display="All Notes Off", attributes=MIDI_ATTRIBUTES),
        flt("VST3_CtrlAllSoundsOff", "Panic", 0, g, display="All Sounds Off", attributes=MIDI_ATTRIBUTES),
    ]


# The classic voice conversion's level-scaling template: two points at the keyboard's ends, both
# at the neutral level, no bend.
def level_scaling_template():
    import struct
    data = bytearray(384)
    struct.pack_into("<i", data, 0, 2)
    struct.pack_into("<ff", data, 4, 0.0, 1.0)
    struct.pack_into("<ff", data, 132, 0.5, 0.5)
    struct.pack_into("<f", data, 260, 0.5)
    return list(data)


# Algorithm 1 of the classic table: carriers 1 and 3; 2 -> 1, 4 -> 3, 5 -> 4, 6 -> 5, 6 -> 6.
ALGORITHM_1_MATRIX = [0x85, 0x00, 0x20, 0x10, 0x08, 0x02]

MACRO_NAMES = ["Cutoff", "Mod Level", "Carr Env RM", "Mods Env RM"]

STATE_ONLY = [("notsetmodified", "1"), ("savedinstate", "1"), ("savedinpreset", "0")]
NEVER_SAVED = [("savedinstate", "0"), ("savedinpreset", "0"), ("notsetmodified", "1"), ("ignoreonload", "1")]


def internal_params(display_params):
    out = [
        # The polyphony limiter governs it; the engine receives the limited count.
        lst("Polyphony", "NumPoly", named("Polyphony"), 8, "Global"),
        lst("MTS Retuning Mode", "MTS_Retuning_Mode", named("OffOn"), 0, "Global", attributes=STATE_ONLY),
        Param("Algorithm Matrix", "AlgMatrix", "data", group="Global", data_size=6, data_init=ALGORITHM_1_MATRIX),
    ]
    out += [Param("Op %d Level Scaling Data" % n, "Op%dLevelScaleData" % n, "data", group="Operator %d" % n,
                  data_size=384, data_init=level_scaling_template()) for n in OPERATORS]
    for k, text in enumerate(MACRO_NAMES, start=1):
        raw = list(text.encode("ascii")) + [0] * (20 - len(text))
        out.append(Param("Macro %d Name" % k, None, "data", group="Macros", data_size=20, data_init=raw,
                         attributes=[("is_macro_name_param", "1")]))
    for n in OPERATORS:
        out += not_transmitted_rates("Op %d" % n, "op", "Operator %d" % n)
    out += not_transmitted_rates("Pitch", "pitch", "Pitch Envelope")
    for m in (1, 2):
        out += not_transmitted_rates("Mod %d" % m, "mod", "Mod Envelope %d" % m)
    out += [
        flt("PresetLoading", "PresetLoading", 0, "Controller"),
        lst("Panic", "Panic", named("OffOn"), 0, "Controller", attributes=NEVER_SAVED),
        lst("MultiCore", None, named("OffOn"), 0, "Controller", attributes=STATE_ONLY),
        flt("MidiEvent", None, 0, "Controller", attributes=NEVER_SAVED),
    ]
    out += display_params
    out.append(lst("MTS Has Master", "MTS_HasMaster", named("OffOn"), 0, "Global", attributes=DISPLAY_FLAGS))
    out += [
        Param("Oscope Freq", "OscopeFreq", "data", group="Scope", data_size=24, attributes=DISPLAY_FLAGS),
        Param("Oscope Sample Rate", "OscopeSampleRate", "data", group="Scope", data_size=4,
              attributes=DISPLAY_FLAGS),
        Param("Oscope Stream", "OscopeStream", "data", group="Scope", data_size=8, attributes=DISPLAY_FLAGS),
    ]
    return out


def sections():
    vst = global_params()
    display = []
    for n in OPERATORS:
        params, shown = operator_params(n)
        vst += params
        display += shown
    pitch, shown = envelope("Pitch", "Pitch", "Pitch Envelope", "pitch", INIT_RATES, PITCH_LEVELS, 0)
    vst += [flt("Pitch EG", "PitchEnvAmount", 1.0, "Pitch Envelope", "%", PERCENT, display="Pitch EG Amount")]
    vst += pitch
    display += shown
    for m in (1, 2):
        params, shown = envelope("Mod %d" % m, "Mod%d" % m, "Mod Envelope %d" % m, "mod", [99] * 4, [99] * 4, 2)
        vst += params
        display += shown
    for n in (1, 2):
        params, shown = lfo_params(n)
        vst += params
        display += shown
    vst += matrix_params()
    params, shown = sequencer_params()
    vst += params
    display += shown
    params, shown = effect_params()
    vst += params
    display += shown
    vst += mix_params()
    vst += midi_params()
    return vst, internal_params(display)


def item_list_element(name, items):
    lines = ['  <item_list name=%s>' % quoteattr(name)]
    for item in items:
        if isinstance(item, tuple):
            lines.append('    <item text=%s processorvalue="%d"/>' % (quoteattr(item[0]), item[1]))
        else:
            lines.append('    <item text=%s/>' % quoteattr(item))
    lines.append("  </item_list>")
    return lines


def render():
    vst, internal = sections()
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        "<!-- Generated by scripts/gen-description.py: edit the script, not this file. -->",
        '<rootnode version="%s">' % VERSION,
        '  <processor instance="Fenmar V" libname="fenmarProcessor" libpath="."/>',
    ]
    for name, items in ITEM_LISTS:
        lines += item_list_element(name, items)
    for name, function in MAPPING_TABLES:
        lines.append('  <mapping-table name=%s values="%s"/>' % (quoteattr(name), table_values(function)))
    lines.append("  <vst>")
    lines += ["    " + line for p in vst for line in p.element()]
    lines.append("  </vst>")
    lines.append("  <internal>")
    lines += ["    " + line for p in internal for line in p.element()]
    lines.append("  </internal>")
    lines.append("</rootnode>")
    return "\n".join(lines) + "\n"


def main(argv):
    text = render()
    if argv[1:] == ["--check"]:
        try:
            with open(OUTPUT, encoding="utf-8") as f:
                committed = f.read()
        except OSError as error:
            print("gen-description: cannot read %s: %s" % (OUTPUT, error))
            return 1
        if committed != text:
            print("gen-description: %s differs from the script's output; run scripts/gen-description.py" % OUTPUT)
            return 1
        print("gen-description: %s is up to date" % OUTPUT)
        return 0
    if argv[1:]:
        print("usage: gen-description.py [--check]")
        return 2
    os.makedirs(os.path.dirname(OUTPUT), exist_ok=True)
    temp = OUTPUT + ".tmp"
    with open(temp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(temp, OUTPUT)
    print("gen-description: wrote %s" % OUTPUT)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
