#include "preset/SysexConversionTables.h"

namespace Ostrand::SysexConversionTables
{

namespace
{
// One table row per line.
// clang-format off
// Each row: carriers, then the modulators of operators 1 to 6, six bits per set.
constexpr std::array<std::array<uint8_t, kAlgorithmMatrixSize>, kAlgorithmCount> kAlgorithmMatrices { {
    { 0x85, 0x00, 0x20, 0x10, 0x08, 0x02 }, //  1
    { 0x85, 0x20, 0x20, 0x10, 0x08, 0x00 }, //  2
    { 0x89, 0x40, 0x00, 0x10, 0x08, 0x02 }, //  3
    { 0x89, 0x40, 0x00, 0x10, 0x88, 0x00 }, //  4
    { 0x95, 0x00, 0x20, 0x00, 0x08, 0x02 }, //  5
    { 0x95, 0x00, 0x20, 0x00, 0x08, 0x01 }, //  6
    { 0x85, 0x00, 0x60, 0x00, 0x08, 0x02 }, //  7
    { 0x85, 0x00, 0x60, 0x08, 0x08, 0x00 }, //  8
    { 0x85, 0x20, 0x60, 0x00, 0x08, 0x00 }, //  9
    { 0x89, 0x40, 0x10, 0x30, 0x00, 0x00 }, // 10
    { 0x89, 0x40, 0x00, 0x30, 0x00, 0x02 }, // 11
    { 0x85, 0x20, 0xE0, 0x00, 0x00, 0x00 }, // 12
    { 0x85, 0x00, 0xE0, 0x00, 0x00, 0x02 }, // 13
    { 0x85, 0x00, 0x20, 0x30, 0x00, 0x02 }, // 14
    { 0x85, 0x20, 0x20, 0x30, 0x00, 0x00 }, // 15
    { 0x81, 0x05, 0x20, 0x00, 0x08, 0x02 }, // 16
    { 0x81, 0x25, 0x20, 0x00, 0x08, 0x00 }, // 17
    { 0x81, 0x03, 0x10, 0x10, 0x08, 0x00 }, // 18
    { 0x99, 0x40, 0x00, 0x20, 0x08, 0x02 }, // 19
    { 0x0B, 0x41, 0x10, 0x30, 0x00, 0x00 }, // 20
    { 0x1B, 0x41, 0x10, 0x20, 0x08, 0x00 }, // 21
    { 0x9D, 0x00, 0x80, 0x20, 0x08, 0x02 }, // 22
    { 0x1B, 0x40, 0x00, 0x20, 0x08, 0x02 }, // 23
    { 0x1F, 0x00, 0x80, 0x20, 0x08, 0x02 }, // 24
    { 0x1F, 0x00, 0x00, 0x20, 0x08, 0x02 }, // 25
    { 0x0B, 0x40, 0x00, 0x30, 0x00, 0x02 }, // 26
    { 0x0B, 0x40, 0x10, 0x30, 0x00, 0x00 }, // 27
    { 0xA5, 0x00, 0x20, 0x10, 0x04, 0x00 }, // 28
    { 0x17, 0x00, 0x20, 0x00, 0x08, 0x02 }, // 29
    { 0x27, 0x00, 0x20, 0x10, 0x04, 0x00 }, // 30
    { 0x1F, 0x00, 0x00, 0x00, 0x08, 0x02 }, // 31
    { 0x3F, 0x00, 0x00, 0x00, 0x00, 0x02 }, // 32
} };

constexpr FixedValue kPerformanceDefaults[] = {
    { "Master Tuning", 64.0f / 127.0f }, // centre of -64..63
    { "Poly Mode", 1.0f },
    { "Pitch Bend Range", 1.0f / 12.0f }, // 2 semitones of 0..24
    { "Pitch Bend Step", 0.0f },
    { "Porta On/Off", 0.0f },
    { "Mono Porta Mode", 0.0f },
    { "Poly Porta Mode", 0.0f },
    { "Porta Gliss", 0.0f },
    { "Porta Time", 0.0f },
    { "Arp On/Off", 0.0f },
    { "Velocity Range", 0.0f },
    { "Unison Voices", 0.0f },
    { "Polyphony", 8.0f / 9.0f },
    { "DAC Resolution", 0.0f },
};

// The operators' other envelope kinds, which a classic voice does not use, get one fixed shape.
constexpr FixedValue kOperatorEnvelopeDefaults[] = {
    { " MS Last Active Pt", 0.2f },
    { " MS Level 0", 0.0f },
    { " MS Level 1", 1.0f },
    { " MS Level 2", 1.0f },
    { " MS Level 3", 0.0f },
    { " MS Rate 0", 0.0f },
    { " MS Rate 1", 0.000002f },
    { " MS Rate 2", 0.006233558f },
    { " MS Rate 3", 0.00016651685f },
    { " MS Sync Last Active Pt", 0.2f },
    { " MS Sync Level 0", 0.0f },
    { " MS Sync Level 1", 1.0f },
    { " MS Sync Level 2", 1.0f },
    { " MS Sync Level 3", 0.0f },
    { " MS Sync Rate 0", 0.0f },
    { " MS Sync Rate 1", 0.0f },
    { " MS Sync Rate 2", 0.124352f },
    { " MS Sync Rate 3", 0.0f },
    { " DADSR Attack", 0.0f },
    { " DADSR Decay", 0.033471074f },
    { " DADSR Delay", 0.0f },
    { " DADSR Peak", 1.0f },
    { " DADSR Release", 0.001f },
    { " DADSR Sustain", 1.0f },
};

constexpr FixedValue kModEnvelopeDefaults[] = {
    { " EG Mode", 1.0f },
    { " EG Level 1", 1.0f },
    { " EG Level 2", 1.0f },
    { " EG Level 3", 1.0f },
    { " EG Level 4", 1.0f },
    { " EG Rate 1", 1.0f },
    { " EG Rate 2", 1.0f },
    { " EG Rate 3", 1.0f },
    { " EG Rate 4", 1.0f },
    { " MS Last Active Pt", 0.2f },
    { " MS Level 0", 0.0f },
    { " MS Level 1", 1.0f },
    { " MS Level 2", 0.0f },
    { " MS Level 3", 0.0f },
    { " MS Rate 0", 0.0f },
    { " MS Rate 1", 0.000002f },
    { " MS Rate 2", 0.006233558f },
    { " MS Rate 3", 0.00094594597f },
    { " MS Sync Last Active Pt", 0.2f },
    { " MS Sync Level 0", 0.5f },
    { " MS Sync Level 1", 0.5f },
    { " MS Sync Level 2", 0.5f },
    { " MS Sync Level 3", 0.5f },
    { " MS Sync Rate 0", 0.0f },
    { " MS Sync Rate 1", 0.0f },
    { " MS Sync Rate 2", 0.0f },
    { " MS Sync Rate 3", 0.0f },
    { " DADSR Attack", 0.0f },
    { " DADSR Decay", 0.03332051f },
    { " DADSR Delay", 0.0f },
    { " DADSR Peak", 1.0f },
    { " DADSR Release", 0.001578385f },
    { " DADSR Sustain", 1.0f },
};

constexpr FixedValue kPitchEnvelopeDefaults[] = {
    { "Pitch MS Last Active Pt", 0.2f },
    { "Pitch MS Level 0", 0.5f },
    { "Pitch MS Level 1", 0.5f },
    { "Pitch MS Level 2", 0.5f },
    { "Pitch MS Level 3", 0.5f },
    { "Pitch MS Rate 0", 0.0f },
    { "Pitch MS Rate 1", 0.0f },
    { "Pitch MS Rate 2", 0.0012495961f },
    { "Pitch MS Rate 3", 0.007255953f },
    { "Pitch MSEG Bipolar On/Off", 1.0f },
    { "Pitch MS Sync Last Active Pt", 0.2f },
    { "Pitch MS Sync Level 0", 0.5f },
    { "Pitch MS Sync Level 1", 0.5f },
    { "Pitch MS Sync Level 2", 0.5f },
    { "Pitch MS Sync Level 3", 0.5f },
    { "Pitch MS Sync Rate 0", 0.0f },
    { "Pitch MS Sync Rate 1", 0.0f },
    { "Pitch MS Sync Rate 2", 0.07019582f },
    { "Pitch MS Sync Rate 3", 0.023398604f },
    { "Pitch DADSR Attack", 0.0f },
    { "Pitch DADSR Decay", 0.010295231f },
    { "Pitch DADSR Delay", 0.0f },
    { "Pitch DADSR Peak", 1.0f },
    { "Pitch DADSR Release", 0.0f },
    { "Pitch DADSR Sustain", 0.0f },
};

// Source and destination values are item indexes over the last index (29 sources, 153 destinations).
constexpr FixedValue kSequencerAndMatrixDefaults[] = {
    { "Seq On/Off", 1.0f },
    { "Seq Steps", 0.2f },
    { "Seq Tempo", 0.125f },
    { "Seq Sync", 1.0f },
    { "Seq Resolution", 0.032966126f },
    { "Arp Sync", 1.0f },
    { "Arp Rate", 1.0f },
    { "Arp Ratio", 2.0f / 3.0f },
    { "Mod Matrix Source 7", 9.0f / 29.0f },
    { "Mod Matrix Source 8", 2.0f / 29.0f },
    { "Mod Matrix Source 17", 26.0f / 29.0f },
    { "Mod Matrix Source 18", 27.0f / 29.0f },
    { "Mod Matrix Source 19", 28.0f / 29.0f },
    { "Mod Matrix Source 20", 1.0f },
    { "Mod Matrix Destination 7", 3.0f / 153.0f },
    { "Mod Matrix Destination 8", 146.0f / 153.0f },
    { "Mod Matrix Destination 17", 129.0f / 153.0f },
    { "Mod Matrix Destination 18", 130.0f / 153.0f },
    { "Mod Matrix Destination 19", 131.0f / 153.0f },
    { "Mod Matrix Destination 20", 132.0f / 153.0f },
    { "Mod Matrix Destination 21", 133.0f / 153.0f },
    { "Mod Matrix Destination 22", 151.0f / 153.0f },
    { "Mod Matrix Destination 23", 152.0f / 153.0f },
    { "Mod Matrix Destination 24", 1.0f },
    { "Mod Matrix Amount 55", 0.8005f },
    { "Mod Matrix Amount 64", 1.0f },
    { "Mod Matrix Amount 129", 0.95f },
    { "Mod Matrix Amount 130", 0.95f },
    { "Mod Matrix Amount 131", 0.95f },
    { "Mod Matrix Amount 132", 0.95f },
    { "Mod Matrix Amount 133", 0.95f },
    { "Mod Matrix Amount 142", 0.51f },
    { "Mod Matrix Amount 151", 0.0f },
    { "Mod Matrix Amount 160", 0.0f },
};

// clang-format on

constexpr std::array<const char*, kMacroCount> kMacroNames { "Cutoff", "Mod Level", "Carr Env RM", "Mods Env RM" };
} // namespace

const std::array<uint8_t, kAlgorithmMatrixSize>& AlgorithmMatrix(size_t algorithm)
{
    return kAlgorithmMatrices[algorithm % kAlgorithmCount];
}

std::span<const FixedValue> PerformanceDefaults()
{
    return kPerformanceDefaults;
}

std::span<const FixedValue> OperatorEnvelopeDefaults()
{
    return kOperatorEnvelopeDefaults;
}

std::span<const FixedValue> ModEnvelopeDefaults()
{
    return kModEnvelopeDefaults;
}

std::span<const FixedValue> PitchEnvelopeDefaults()
{
    return kPitchEnvelopeDefaults;
}

std::span<const FixedValue> SequencerAndMatrixDefaults()
{
    return kSequencerAndMatrixDefaults;
}

const std::array<const char*, kMacroCount>& MacroNames()
{
    return kMacroNames;
}

} // namespace Ostrand::SysexConversionTables
