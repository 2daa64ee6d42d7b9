#include "ProcessorTestSupport.h"

#include "operators/AlgorithmCompiler.h"
#include "tables/WaveTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

namespace
{
using namespace Halvorn::Processor;
using namespace Ostrand::FenmarSynth;
using namespace Ostrand::FenmarSynth::Testing;

class ProcessorDispatchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mProcessor = std::make_unique<fenmarProcessor>();
        ASSERT_TRUE(mProcessor->Init(nullptr));
        DrainMidi();
    }

    uint32_t DrainMidi()
    {
        MIDIPacket* list = nullptr;
        uint32_t count = 0;
        EXPECT_TRUE(mProcessor->GetOutputMidiEvents(&list, &count));
        return count;
    }

    float Stored(uint32_t index)
    {
        float v = -1.0f;
        EXPECT_TRUE(mProcessor->GetParameterValue(index, &v));
        return v;
    }

    const SynthEngine& Synth() const { return mProcessor->GetSynth(); }

    std::unique_ptr<fenmarProcessor> mProcessor;
};

struct DispatchCase
{
    const char* name;
    uint32_t index;
    float value;
    std::function<bool(const SynthEngine&)> holds;
};

TEST_F(ProcessorDispatchTest, SampledSettersOfEveryBlockReceiveTheirConvertedValues)
{
    const uint32_t op3 = OperatorIndex(2, 0);
    const DispatchCase cases[] = {
        { "Lfo1PmDepth", 15, 0.5f,
          [](const SynthEngine& s)
          {
              LfoBank expected;
              expected.SetLfoPitchModDepth(50);
              return s.Lfos().PitchModDepth() == expected.PitchModDepth();
          } },
        { "PitchModSens", 17, 1.0f,
          [](const SynthEngine& s)
          {
              LfoBank expected;
              expected.SetPitchModSens(7);
              return s.Lfos().PitchModSensitivity() == expected.PitchModSensitivity();
          } },
        { "op3 Mute on", op3 + 0, 1.0f, [](const SynthEngine& s) { return s.Operators().Patch(2).mMuted == 0; } },
        { "op3 OscWave sine", op3 + 2, 0.0f,
          [](const SynthEngine& s) { return s.Operators().Patch(2).mWave == WaveTables::Get(0); } },
        { "op3 OscWave table 0", op3 + 2, 1.0f / 24.0f,
          [](const SynthEngine& s) { return s.Operators().Patch(2).mWave == WaveTables::Get(1); } },
        { "op3 OscMode", op3 + 4, 1.0f, [](const SynthEngine& s) { return s.Operators().Patch(2).mFixedMode == 1; } },
        { "op3 BreakPt", op3 + 144, 0.5f,
          [](const SynthEngine& s) { return s.Operators().Patch(2).mLevelScaleBreakPoint == 50; } },
        { "op3 CurveR", op3 + 146, 1.0f,
          [](const SynthEngine& s) { return s.Operators().Patch(2).mLevelScaleCurve[1] == 3; } },
        { "op3 OutputLevel", op3 + 150, 1.0f,
          [](const SynthEngine& s) { return s.Operators().Patch(2).mOutputLevel == 99; } },
        { "op3 AmpModSens", op3 + 153, 1.0f,
          [](const SynthEngine& s) { return s.Operators().Patch(2).mAmpModSens == 3; } },
        { "op3 env FenmarLevel1", op3 + 16 + 8, 1.0f,
          [](const SynthEngine& s) { return s.Envelopes().Settings(2).mLevel[0] == 99.0f; } },
        { "op3 env AdsrSustain", op3 + 16 + 19, 0.25f,
          [](const SynthEngine& s) { return s.Envelopes().Settings(2).mAdsrSustain == 0.25f; } },
        { "pitch env EnvMode", 943, 1.0f, [](const SynthEngine& s) { return s.Envelopes().Settings(6).mMode == 2; } },
        { "mod env 2 MsegNum 0", 1197 + 22, 0.0f,
          [](const SynthEngine& s) { return s.Envelopes().Settings(8).mMsegPointCount[0] == 1; } },
        { "mod env 2 MsegSyncNum 1", 1197 + 23, 1.0f,
          [](const SynthEngine& s) { return s.Envelopes().Settings(8).mMsegPointCount[1] == 16; } },
        { "mod env 2 MsegLoopEnd sync", 1197 + 29, 1.0f,
          [](const SynthEngine& s) { return s.Envelopes().Settings(8).mMsegLoopPoint[1][1] == 16; } },
        { "mod env 1 MsegBipolar", 1070 + 30, 1.0f,
          [](const SynthEngine& s) { return s.Envelopes().Settings(7).mMsegBipolar == 1; } },
        { "op1 env MsegBipolar only stored", OperatorIndex(0, 16 + 30), 1.0f,
          [](const SynthEngine& s) { return s.Envelopes().Settings(0).mMsegBipolar == 0; } },
        { "mod env 1 MsegLevel3", 1070 + 61 + 3, 0.75f,
          [](const SynthEngine& s) { return s.Envelopes().Settings(7).mMsegLevel[0][3] == 0.75f; } },
        { "pitch env MsegSyncCurve2", 943 + 108 + 2, 1.0f,
          [](const SynthEngine& s) { return s.Envelopes().Settings(6).mMsegCurve[1][2] == 10.0f; } },
        { "pitch env SyncRateMul 1", 943 + 3, 1.0f,
          [](const SynthEngine& s)
          {
              const float* m = s.Envelopes().Settings(6).mRateMultiplier;
              return std::count(m, m + 4, 8.0f) == 2;
          } },
        { "pitch env SyncRateMul 0", 943 + 3, 0.0f,
          [](const SynthEngine& s)
          {
              const float* m = s.Envelopes().Settings(6).mRateMultiplier;
              return std::count(m, m + 4, 0.125f) == 2;
          } },
        { "KeyTranspose", 1676, 0.5f, [](const SynthEngine& s) { return s.KeyTranspose() == 24; } },
        { "Tuning", 1677, 64.0f / 127.0f, [](const SynthEngine& s) { return s.MasterTuning() == 256; } },
        { "NumPoly 1", 1679, 1.0f, [](const SynthEngine& s) { return s.PolyCount() == 32; } },
        { "NumPoly 0", 1679, 0.0f, [](const SynthEngine& s) { return s.PolyCount() == 1; } },
        { "NumUnison half", 1680, 0.5f, [](const SynthEngine& s) { return s.UnisonCount() == 17; } },
        { "MonoMode", 1678, 1.0f, [](const SynthEngine& s) { return s.MonoMode(); } },
        { "DacMode", 1688, 1.0f, [](const SynthEngine& s) { return s.DacMode(); } },
        { "PortaTime", 1687, 1.0f, [](const SynthEngine& s) { return s.PortaRate() != 0; } },
        { "PortaPedal", 1952, 1.0f, [](const SynthEngine& s) { return s.PortaPedal(); } },
        { "SustainPedal", 1951, 1.0f, [](const SynthEngine& s) { return s.SustainPedal(); } },
    };
    for (const DispatchCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mProcessor->SetParameterValue(c.index, c.value));
        EXPECT_EQ(Stored(c.index), c.value);
        EXPECT_TRUE(c.holds(Synth()));
    }
}

TEST_F(ProcessorDispatchTest, PanAndUnisonDetuneGoToTheirSmoothers)
{
    ASSERT_TRUE(mProcessor->SetParameterValue(OperatorIndex(4, 152), 0.25f));
    EXPECT_EQ(mProcessor->GetOperatorPanSmoother(4).GetTarget(), 0.25);
    ASSERT_TRUE(mProcessor->SetParameterValue(1681, 0.75f));
    EXPECT_EQ(mProcessor->GetUnisonDetuneSmoother().GetTarget(), 0.75);
    // ModLevel adds to the last modulation value of its destination (0.5 at start): 2u - 1.
    ASSERT_TRUE(mProcessor->SetParameterValue(1564, 0.75f));
    EXPECT_DOUBLE_EQ(mProcessor->GetModLevelSmoother().GetTarget(), 0.5);
}

TEST_F(ProcessorDispatchTest, NanIsUnchangedAndAllNotesOffActsOnEverySet)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(mProcessor->SetParameterValue(1676, 0.5f));
    EXPECT_TRUE(mProcessor->SetParameterValue(1676, nan));
    EXPECT_EQ(Stored(1676), 0.5f);
    EXPECT_EQ(Synth().KeyTranspose(), 24);

    for (const float v : { 0.0f, 0.0f, nan })
    {
        EXPECT_TRUE(mProcessor->SetParameterValue(1955, v));
        EXPECT_EQ(DrainMidi(), 128u) << "each set queues the all-notes-off burst";
    }
    EXPECT_EQ(Stored(1955), 0.0f);

    // Panic and PresetLoading act from one half upwards and end with all notes off.
    EXPECT_TRUE(mProcessor->SetParameterValue(1954, 0.25f));
    EXPECT_EQ(DrainMidi(), 0u);
    EXPECT_TRUE(mProcessor->SetParameterValue(1953, 1.0f));
    EXPECT_EQ(DrainMidi(), 128u);
}

TEST_F(ProcessorDispatchTest, ModDestChangeRestoresTheOldDestination)
{
    ASSERT_TRUE(mProcessor->SetParameterValue(1676, 0.5f));          // KeyTranspose 24
    ASSERT_TRUE(mProcessor->SetParameterValue(1324, 2.0f / 29.0f));  // ModSource1: mod wheel
    ASSERT_TRUE(mProcessor->SetParameterValue(1372, 1.0f));          // ModAmount1: full
    ASSERT_TRUE(mProcessor->SetParameterValue(1949, 1.0f));          // ModWheel up
    ASSERT_TRUE(mProcessor->SetParameterValue(1348, 2.0f / 153.0f)); // ModDest1: key transpose
    BlockRunner block;
    block.Run(*mProcessor);
    EXPECT_EQ(Synth().KeyTranspose(), 48) << "modulated by the wheel";

    ASSERT_TRUE(mProcessor->SetParameterValue(1348, 0.0f)); // no destination
    EXPECT_EQ(Synth().KeyTranspose(), 24) << "restored to the stored value";
}

TEST_F(ProcessorDispatchTest, DataBlocksReachTheOperators)
{
    uint8_t alg[6] = { 0x81, 0, 0, 0, 0, 0 };
    int32_t size = 5;
    EXPECT_FALSE(mProcessor->SetParameterData(1962, alg, &size));
    EXPECT_EQ(Synth().Operators().Algorithm().mControl[0] & kAlgCarrier, 0) << "routing unchanged";
    size = 6;
    ASSERT_TRUE(mProcessor->SetParameterData(1962, alg, &size));
    EXPECT_NE(Synth().Operators().Algorithm().mControl[0] & kAlgCarrier, 0);
    EXPECT_EQ(Synth().Operators().Algorithm().mControl[1] & kAlgCarrier, 0);
    uint8_t back[6] = {};
    uint32_t readSize = 6;
    ASSERT_TRUE(mProcessor->GetParameterData(1962, back, &readSize));
    EXPECT_EQ(std::memcmp(alg, back, 6), 0);

    // MTS_HasMaster: stored, but read live from the tuning client (no master here).
    ASSERT_TRUE(mProcessor->SetParameterValue(1960, 1.0f));
    EXPECT_EQ(Stored(1960), Synth().Tuning().HasMaster() ? 1.0f : 0.0f);
}

} // namespace
