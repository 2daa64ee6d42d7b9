#include "EngineParameterTable.h"

#include <cstdio>
#include <iterator>

namespace Ostrand::FenmarSynth
{
namespace
{
using Halvorn::Processor::ParamInfo;
using Table = EngineParameterTable;

// A run of consecutive indices sharing one text: "text" alone, or "text" followed by a
// number that counts up from firstNumber. All tables below are constant-initialised: the
// library does no work for them when it loads.
struct Run
{
    uint16_t first; // first index of the run (local to its block, or absolute)
    uint16_t count;
    const char* text;    // null: the operator's nested envelope block
    int16_t firstNumber; // -1: no number appended
    uint8_t steps;       // 0: continuous
};

constexpr Run kLfoRuns[] = {
    { 0, 1, "Wave", -1, 6 },   { 1, 1, "Rate", -1, 100 }, { 2, 1, "Ratio", -1, 17 }, { 3, 1, "Delay", -1, 100 },
    { 4, 1, "Retrig", -1, 2 }, { 5, 1, "Sync", -1, 2 },   { 6, 1, "Phase", -1, 0 },
};

constexpr Run kOperatorRuns[] = {
    { 0, 1, "Mute", -1, 2 },
    { 1, 1, "OscBypass", -1, 2 },
    { 2, 1, "OscWave", -1, 25 },
    { 3, 1, "Polarity", -1, 2 },
    { 4, 1, "OscMode", -1, 2 },
    { 5, 1, "OscRetrig", -1, 2 },
    { 6, 1, "FreqCoarse", -1, 66 },
    { 7, 1, "FreqFine", -1, 0 },
    { 8, 1, "FreqFixed", -1, 0 },
    { 9, 1, "Detune", -1, 31 },
    { 10, 1, "PitchEnvBypass", -1, 2 },
    { 11, 1, "Filter", -1, 2 },
    { 12, 1, "FilterMode", -1, 3 },
    { 13, 1, "FilterKbdFollow", -1, 2 },
    { 14, 1, "FilterFreq", -1, 0 },
    { 15, 1, "FilterQ", -1, 0 },
    { Table::kOperatorEnvelopeLocal, Table::kEnvelopeSize, nullptr, -1, 0 },
    { 143, 1, "LevelScaleMode", -1, 2 },
    { 144, 1, "LevelScaleBreakPt", -1, 100 },
    { 145, 1, "LevelScaleCurveL", -1, 4 },
    { 146, 1, "LevelScaleCurveR", -1, 4 },
    { 147, 1, "LevelScaleDepthL", -1, 100 },
    { 148, 1, "LevelScaleDepthR", -1, 100 },
    { 149, 1, "Feedback", -1, 0 },
    { 150, 1, "OutputLevel", -1, 100 },
    { 151, 1, "VelocitySens", -1, 8 },
    { 152, 1, "CarrierPan", -1, 0 },
    { 153, 1, "AmpModSens", -1, 4 },
};

// The multi-segment suffixes count differently: rates from 1, levels and curves from 0.
constexpr Run kEnvelopeRuns[] = {
    { 0, 1, "EnvMode", -1, 3 },          { 1, 1, "RateScale", -1, 8 },           { 2, 1, "RateMul", -1, 0 },
    { 3, 1, "SyncRateMul", -1, 8 },      { 4, 4, "FenmarRate", 1, 0 },           { 8, 4, "FenmarLevel", 1, 0 },
    { 12, 1, "FenmarState", -1, 6 },     { 13, 1, "FenmarPos", -1, 0 },          { 14, 1, "AdsrDelay", -1, 0 },
    { 15, 1, "AdsrAttack", -1, 0 },      { 16, 1, "AdsrDecay", -1, 0 },          { 17, 1, "AdsrRelease", -1, 0 },
    { 18, 1, "AdsrPeak", -1, 0 },        { 19, 1, "AdsrSustain", -1, 0 },        { 20, 1, "AdsrState", -1, 6 },
    { 21, 1, "AdsrPos", -1, 0 },         { 22, 1, "MsegNum", -1, 16 },           { 23, 1, "MsegSyncNum", -1, 16 },
    { 24, 1, "MsegSync", -1, 2 },        { 25, 1, "MsegLoop", -1, 2 },           { 26, 1, "MsegLoopStart", -1, 16 },
    { 27, 1, "MsegLoopEnd", -1, 16 },    { 28, 1, "MsegSyncLoopStart", -1, 16 }, { 29, 1, "MsegSyncLoopEnd", -1, 16 },
    { 30, 1, "MsegBipolar", -1, 2 },     { 31, 15, "MsegRate", 1, 0 },           { 46, 15, "MsegSyncRate", 1, 0 },
    { 61, 16, "MsegLevel", 0, 0 },       { 77, 16, "MsegSyncLevel", 0, 0 },      { 93, 15, "MsegCurve", 0, 0 },
    { 108, 15, "MsegSyncCurve", 0, 0 },  { 123, 1, "MsegState", -1, 16 },        { 124, 1, "MsegPos", -1, 0 },
    { 125, 1, "MsegSyncState", -1, 16 }, { 126, 1, "MsegSyncPos", -1, 0 },
};

constexpr Run kFxRuns[] = {
    { 0, 1, "Type", -1, 12 },
    { 1, 1, "Bypass", -1, 2 },
    { 2, 1, "DryWet", -1, 0 },
    { 3, 1, "AnalogDelayTime", -1, 0 },
    { 4, 1, "AnalogDelayFeedback", -1, 0 },
    { 5, 1, "AnalogDelayTone", -1, 0 },
    { 6, 1, "AnalogDelayRate", -1, 0 },
    { 7, 1, "AnalogDelayDepth", -1, 0 },
    { 8, 1, "ChorusType", -1, 3 },
    { 9, 1, "ChorusRate", -1, 0 },
    { 10, 1, "ChorusAmount", -1, 0 },
    { 11, 1, "ChorusDelay", -1, 0 },
    { 12, 1, "ChorusStereoWidth", -1, 0 },
    { 13, 1, "DigiDelayTime", -1, 0 },
    { 14, 1, "DigiDelayRatio", -1, 17 },
    { 15, 1, "DigiDelayFeedback", -1, 0 },
    { 16, 1, "DigiDelaySync", -1, 2 },
    { 17, 1, "DigiDelayPingPong", -1, 2 },
    { 18, 1, "PhaserRate1", -1, 0 },
    { 19, 1, "PhaserRatio1", -1, 0 },
    { 20, 1, "PhaserDepth1", -1, 0 },
    { 21, 1, "PhaserRate2", -1, 0 },
    { 22, 1, "PhaserRatio2", -1, 0 },
    { 23, 1, "PhaserDepth2", -1, 0 },
    { 24, 1, "PhaserFeedback", -1, 0 },
    { 25, 1, "PhaserSync", -1, 2 },
    { 26, 1, "PhaserDualMode", -1, 2 },
    { 27, 1, "ReverbDelay", -1, 0 },
    { 28, 1, "ReverbSize", -1, 0 },
    { 29, 1, "ReverbWidth", -1, 0 },
    { 30, 1, "ReverbTone", -1, 0 },
    { 31, 1, "ReverbTame", -1, 2 },
    { 32, 1, "ReverbGain", -1, 0 },
    { 33, 1, "FilterMode", -1, 3 },
    { 34, 1, "FilterFreq", -1, 0 },
    { 35, 1, "FilterQ", -1, 0 },
    { 36, 1, "OverdriveDrive", -1, 0 },
    { 37, 1, "OverdriveTone", -1, 0 },
    { 38, 1, "OverdriveLevel", -1, 0 },
    { 39, 1, "FlangerRate", -1, 0 },
    { 40, 1, "FlangerDepth", -1, 0 },
    { 41, 1, "FlangerDelay", -1, 0 },
    { 42, 1, "FlangerFeedback", -1, 0 },
    { 43, 1, "DestroyRate", -1, 0 },
    { 44, 1, "DestroyBits", -1, 13 },
    { 45, 1, "DestroyDistort", -1, 0 },
    { 46, 1, "DestroyClip", -1, 0 },
    { 47, 1, "DestroyTone", -1, 0 },
    { 48, 1, "DestroyLevel", -1, 0 },
    { 49, 1, "EqLowFreq", -1, 0 },
    { 50, 1, "EqLowGain", -1, 0 },
    { 51, 1, "EqMidFreq", -1, 0 },
    { 52, 1, "EqMidWidth", -1, 0 },
    { 53, 1, "EqMidGain", -1, 0 },
    { 54, 1, "EqHighFreq", -1, 0 },
    { 55, 1, "EqHighGain", -1, 0 },
    { 56, 1, "CompInGain", -1, 0 },
    { 57, 1, "CompThresh", -1, 0 },
    { 58, 1, "CompRatio", -1, 0 },
    { 59, 1, "CompAttack", -1, 0 },
    { 60, 1, "CompRelease", -1, 0 },
    { 61, 1, "CompOutGain", -1, 0 },
    { 62, 1, "CompMeter", -1, 0 },
};

// Parameters outside the blocks, by absolute index; numbered runs count from 1.
constexpr Run kSingleRuns[] = {
    { Table::kFeedback, 1, "Feedback", -1, 0 },
    { Table::kLfo1PmDepth, 1, "Lfo1PmDepth", -1, 100 },
    { Table::kLfo1AmDepth, 1, "Lfo1AmDepth", -1, 100 },
    { Table::kPitchModSens, 1, "PitchModSens", -1, 8 },
    { Table::kPitchEnvAmount, 1, "PitchEnvAmount", -1, 0 },
    { Table::kModSourceFirst, Table::kModSlotCount, "ModSource", 1, 30 },
    { Table::kModDestFirst, Table::kModSlotCount, "ModDest", 1, 154 },
    { Table::kModAmountFirst, Table::kModAmountCount, "ModAmount", 1, 0 },
    { 1564, 1, "ModLevel", -1, 0 },
    { 1565, 1, "SeqBypass", -1, 2 },
    { 1566, 1, "SeqSync", -1, 2 },
    { 1567, 1, "SeqRate", -1, 0 },
    { 1568, 1, "SeqRatio", -1, 17 },
    { 1569, 1, "SeqMode", -1, 4 },
    { 1570, 1, "SeqFreeRun", -1, 2 },
    { 1571, 1, "SeqSteps", -1, 31 },
    { Table::kSeqValueFirst, Table::kSeqStepCount, "SeqValue", 1, 0 },
    { Table::kSeqRampFirst, Table::kSeqStepCount, "SeqRamp", 1, 2 },
    { Table::kSeqGateFirst, Table::kSeqStepCount, "SeqGate", 1, 2 },
    { 1668, 1, "SeqState", -1, 0 },
    { 1669, 1, "Arp", -1, 2 },
    { 1670, 1, "ArpHold", -1, 2 },
    { 1671, 1, "ArpSync", -1, 2 },
    { 1672, 1, "ArpRate", -1, 0 },
    { 1673, 1, "ArpRatio", -1, 10 },
    { 1674, 1, "ArpMode", -1, 6 },
    { 1675, 1, "ArpOctave", -1, 5 },
    { 1676, 1, "KeyTranspose", -1, 49 },
    { 1677, 1, "Tuning", -1, 128 },
    { 1678, 1, "MonoMode", -1, 2 },
    { 1679, 1, "NumPoly", -1, 32 },
    { 1680, 1, "NumUnison", -1, 32 },
    { 1681, 1, "UnisonDetune", -1, 0 },
    { 1682, 1, "PitchBendRange", -1, 25 },
    { 1683, 1, "PitchBendStep", -1, 25 },
    { 1684, 1, "PortaMono", -1, 2 },
    { 1685, 1, "PortaPoly", -1, 2 },
    { 1686, 1, "PortaGliss", -1, 2 },
    { 1687, 1, "PortaTime", -1, 100 },
    { 1688, 1, "DacMode", -1, 2 },
    { 1689, 1, "FxMode", -1, 2 },
    { 1942, 1, "FxMix1", -1, 0 },
    { 1943, 1, "FxMix2", -1, 0 },
    { 1944, 1, "MasterVol", -1, 0 },
    { 1945, 1, "VolPedal", -1, 0 },
    { 1946, 1, "VelocityRange", -1, 2 },
    { 1947, 1, "AfterTouch", -1, 0 },
    { 1948, 1, "PitchBend", -1, 0 },
    { 1949, 1, "ModWheel", -1, 0 },
    { 1950, 1, "BreathCtrl", -1, 0 },
    { 1951, 1, "SustainPedal", -1, 0 },
    { 1952, 1, "PortaPedal", -1, 2 },
    { 1953, 1, "PresetLoading", -1, 0 },
    { 1954, 1, "Panic", -1, 2 },
    { Table::kAllNotesOff, 1, "AllNotesOff", -1, 0 },
    { 1956, 4, "Macro", 1, 0 },
    { Table::kMtsHasMaster, 1, "MTS_HasMaster", -1, 2 },
    { Table::kMtsRetuningMode, 1, "MTS_Retuning_Mode", -1, 2 },
};

// A block repeated `instances` times; its names are the prefix, the instance number when
// `numbered`, then the suffix of the local index.
struct Block
{
    uint32_t first;
    uint32_t instances;
    uint32_t size;
    const char* prefix;
    bool numbered;
    const Run* runs;
    uint32_t runCount;
};

constexpr Block kBlocks[] = {
    { Table::kLfoFirst, Table::kLfoCount, Table::kLfoSize, "Lfo", true, kLfoRuns, std::size(kLfoRuns) },
    { Table::kOperatorFirst, Table::kOperatorCount, Table::kOperatorSize, "Op", true, kOperatorRuns,
      std::size(kOperatorRuns) },
    { Table::kPitchEnvelopeFirst, 1, Table::kEnvelopeSize, "Pitch", false, kEnvelopeRuns, std::size(kEnvelopeRuns) },
    { Table::kModEnvelopeFirst, Table::kModEnvelopeCount, Table::kEnvelopeSize, "Mod", true, kEnvelopeRuns,
      std::size(kEnvelopeRuns) },
    { Table::kFxFirst, Table::kFxCount, Table::kFxSize, "Fx", true, kFxRuns, std::size(kFxRuns) },
};

const Run* FindRun(const Run* runs, uint32_t runCount, uint32_t index) noexcept
{
    for (uint32_t i = 0; i < runCount; ++i)
    {
        if (index >= runs[i].first && index < uint32_t(runs[i].first) + runs[i].count)
        {
            return &runs[i];
        }
    }
    return nullptr;
}

// Writes prefix [instance] text [number] into the record's name, bounded to its 256 bytes.
void WriteName(ParamInfo& info, const char* prefix, int instance, const char* text, int number) noexcept
{
    char* name = info.name;
    const size_t size = sizeof(info.name);
    if (instance >= 0 && number >= 0)
    {
        std::snprintf(name, size, "%s%d%s%d", prefix, instance, text, number);
    }
    else if (instance >= 0)
    {
        std::snprintf(name, size, "%s%d%s", prefix, instance, text);
    }
    else if (number >= 0)
    {
        std::snprintf(name, size, "%s%s%d", prefix, text, number);
    }
    else
    {
        std::snprintf(name, size, "%s%s", prefix, text);
    }
}

void WriteRun(ParamInfo& info, const char* prefix, int instance, const Run& run, uint32_t index) noexcept
{
    const int number = run.firstNumber < 0 ? -1 : run.firstNumber + int(index - run.first);
    WriteName(info, prefix, instance, run.text, number);
    if (run.steps != 0)
    {
        info.stepCount = run.steps;
    }
}

bool DescribeBlock(const Block& block, uint32_t index, ParamInfo& info) noexcept
{
    const uint32_t offset = index - block.first;
    const int instance = block.numbered ? int(offset / block.size) + 1 : -1;
    uint32_t local = offset % block.size;
    const Run* run = FindRun(block.runs, block.runCount, local);
    if (run != nullptr && run->text == nullptr)
    {
        // The operator's amplitude envelope: envelope suffixes under the operator's own prefix.
        local -= run->first;
        run = FindRun(kEnvelopeRuns, std::size(kEnvelopeRuns), local);
    }
    if (run == nullptr)
    {
        return false;
    }
    WriteRun(info, block.prefix, instance, *run, local);
    return true;
}

bool DescribeDataBlock(uint32_t index, ParamInfo& info) noexcept
{
    if (index >= Table::kLevelScaleDataFirst && index < Table::kLevelScaleDataFirst + Table::kOperatorCount)
    {
        std::snprintf(info.name, sizeof(info.name), "Op%uLevelScaleData", index - Table::kLevelScaleDataFirst + 1);
    }
    else
    {
        const char* name = index == Table::kAlgMatrix          ? "AlgMatrix"
                           : index == Table::kOscopeFreq       ? "OscopeFreq"
                           : index == Table::kOscopeSampleRate ? "OscopeSampleRate"
                                                               : "OscopeStream";
        std::snprintf(info.name, sizeof(info.name), "%s", name);
    }
    info.kind = 0;
    info.dataSize = EngineParameterTable::GetDataBlockSize(index);
    return true;
}

} // namespace

bool EngineParameterTable::Describe(uint32_t index, ParamInfo& info) noexcept
{
    if (index >= kParameterCount)
    {
        return false;
    }
    if (index >= kValueCount)
    {
        return DescribeDataBlock(index, info);
    }
    for (const Block& block : kBlocks)
    {
        if (index >= block.first && index < block.first + block.instances * block.size)
        {
            return DescribeBlock(block, index, info);
        }
    }
    const Run* run = FindRun(kSingleRuns, std::size(kSingleRuns), index);
    if (run == nullptr)
    {
        return false;
    }
    WriteRun(info, "", -1, *run, index);
    return true;
}

uint32_t EngineParameterTable::GetDataBlockSize(uint32_t index) noexcept
{
    if (index == kAlgMatrix)
    {
        return kAlgMatrixSize;
    }
    if (index >= kLevelScaleDataFirst && index < kLevelScaleDataFirst + kOperatorCount)
    {
        return kLevelScaleDataSize;
    }
    switch (index)
    {
    case kOscopeFreq:
        return kOscopeFreqSize;
    case kOscopeSampleRate:
        return kOscopeSampleRateSize;
    case kOscopeStream:
        return kOscopeStreamSize;
    default:
        return 0;
    }
}

} // namespace Ostrand::FenmarSynth
