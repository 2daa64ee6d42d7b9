// The engine's parameter table as the bundle reads it after loading the library: the names are
// the keys the bundle binds to, so they are checked across every block boundary.
#include "LoadedEngineLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace
{
using namespace Halvorn::Processor;
using namespace Ostrand::FenmarSynth::Testing;

struct ExpectedParameter
{
    uint32_t index;
    const char* name;
    int32_t stepCount;
    int32_t kind;
    uint64_t dataSize;
};

// Every block boundary, plus the numbering rules that are easy to get wrong.
constexpr ExpectedParameter kSamples[] = {
    { 0, "Feedback", 0, 1, 0 },
    { 1, "Lfo1Wave", 6, 1, 0 },
    { 7, "Lfo1Phase", 0, 1, 0 },
    { 8, "Lfo2Wave", 6, 1, 0 },
    { 15, "Lfo1PmDepth", 100, 1, 0 },
    { 16, "Lfo1AmDepth", 100, 1, 0 },
    { 17, "PitchModSens", 8, 1, 0 },
    { 18, "Op1Mute", 2, 1, 0 },
    { 34, "Op1EnvMode", 3, 1, 0 },
    { 38, "Op1FenmarRate1", 0, 1, 0 },
    { 42, "Op1FenmarLevel1", 0, 1, 0 },
    { 167, "Op1Feedback", 0, 1, 0 },
    { 171, "Op1AmpModSens", 4, 1, 0 },
    { 172, "Op2Mute", 2, 1, 0 },
    { 373, "Op3MsegRate1", 0, 1, 0 },
    { 941, "Op6AmpModSens", 4, 1, 0 },
    { 942, "PitchEnvAmount", 0, 1, 0 },
    { 943, "PitchEnvMode", 3, 1, 0 },
    { 974, "PitchMsegRate1", 0, 1, 0 },
    { 988, "PitchMsegRate15", 0, 1, 0 },
    { 1004, "PitchMsegLevel0", 0, 1, 0 },
    { 1019, "PitchMsegLevel15", 0, 1, 0 },
    { 1036, "PitchMsegCurve0", 0, 1, 0 },
    { 1050, "PitchMsegCurve14", 0, 1, 0 },
    { 1066, "PitchMsegState", 16, 1, 0 },
    { 1069, "PitchMsegSyncPos", 0, 1, 0 },
    { 1070, "Mod1EnvMode", 3, 1, 0 },
    { 1196, "Mod1MsegSyncPos", 0, 1, 0 },
    { 1197, "Mod2EnvMode", 3, 1, 0 },
    { 1228, "Mod2MsegRate1", 0, 1, 0 },
    { 1323, "Mod2MsegSyncPos", 0, 1, 0 },
    { 1324, "ModSource1", 30, 1, 0 },
    { 1347, "ModSource24", 30, 1, 0 },
    { 1348, "ModDest1", 154, 1, 0 },
    { 1371, "ModDest24", 154, 1, 0 },
    { 1372, "ModAmount1", 0, 1, 0 },
    { 1563, "ModAmount192", 0, 1, 0 },
    { 1564, "ModLevel", 0, 1, 0 },
    { 1565, "SeqBypass", 2, 1, 0 },
    { 1566, "SeqSync", 2, 1, 0 },
    { 1567, "SeqRate", 0, 1, 0 },
    { 1568, "SeqRatio", 17, 1, 0 },
    { 1569, "SeqMode", 4, 1, 0 },
    { 1570, "SeqFreeRun", 2, 1, 0 },
    { 1571, "SeqSteps", 31, 1, 0 },
    { 1572, "SeqValue1", 0, 1, 0 },
    { 1603, "SeqValue32", 0, 1, 0 },
    { 1604, "SeqRamp1", 2, 1, 0 },
    { 1635, "SeqRamp32", 2, 1, 0 },
    { 1636, "SeqGate1", 2, 1, 0 },
    { 1667, "SeqGate32", 2, 1, 0 },
    { 1668, "SeqState", 0, 1, 0 },
    { 1669, "Arp", 2, 1, 0 },
    { 1670, "ArpHold", 2, 1, 0 },
    { 1671, "ArpSync", 2, 1, 0 },
    { 1672, "ArpRate", 0, 1, 0 },
    { 1673, "ArpRatio", 10, 1, 0 },
    { 1674, "ArpMode", 6, 1, 0 },
    { 1675, "ArpOctave", 5, 1, 0 },
    { 1676, "KeyTranspose", 49, 1, 0 },
    { 1677, "Tuning", 128, 1, 0 },
    { 1678, "MonoMode", 2, 1, 0 },
    { 1679, "NumPoly", 32, 1, 0 },
    { 1680, "NumUnison", 32, 1, 0 },
    { 1681, "UnisonDetune", 0, 1, 0 },
    { 1682, "PitchBendRange", 25, 1, 0 },
    { 1683, "PitchBendStep", 25, 1, 0 },
    { 1684, "PortaMono", 2, 1, 0 },
    { 1685, "PortaPoly", 2, 1, 0 },
    { 1686, "PortaGliss", 2, 1, 0 },
    { 1687, "PortaTime", 100, 1, 0 },
    { 1688, "DacMode", 2, 1, 0 },
    { 1689, "FxMode", 2, 1, 0 },
    { 1690, "Fx1Type", 12, 1, 0 },
    { 1704, "Fx1DigiDelayRatio", 17, 1, 0 },
    { 1709, "Fx1PhaserRatio1", 0, 1, 0 },
    { 1712, "Fx1PhaserRatio2", 0, 1, 0 },
    { 1753, "Fx2Type", 12, 1, 0 },
    { 1941, "Fx4CompMeter", 0, 1, 0 },
    { 1942, "FxMix1", 0, 1, 0 },
    { 1943, "FxMix2", 0, 1, 0 },
    { 1944, "MasterVol", 0, 1, 0 },
    { 1945, "VolPedal", 0, 1, 0 },
    { 1946, "VelocityRange", 2, 1, 0 },
    { 1947, "AfterTouch", 0, 1, 0 },
    { 1948, "PitchBend", 0, 1, 0 },
    { 1949, "ModWheel", 0, 1, 0 },
    { 1950, "BreathCtrl", 0, 1, 0 },
    { 1951, "SustainPedal", 0, 1, 0 },
    { 1952, "PortaPedal", 2, 1, 0 },
    { 1953, "PresetLoading", 0, 1, 0 },
    { 1954, "Panic", 2, 1, 0 },
    { 1955, "AllNotesOff", 0, 1, 0 },
    { 1956, "Macro1", 0, 1, 0 },
    { 1957, "Macro2", 0, 1, 0 },
    { 1958, "Macro3", 0, 1, 0 },
    { 1959, "Macro4", 0, 1, 0 },
    { 1960, "MTS_HasMaster", 2, 1, 0 },
    { 1961, "MTS_Retuning_Mode", 2, 1, 0 },
    { 1962, "AlgMatrix", 0, 0, 6 },
    { 1963, "Op1LevelScaleData", 0, 0, 384 },
    { 1964, "Op2LevelScaleData", 0, 0, 384 },
    { 1965, "Op3LevelScaleData", 0, 0, 384 },
    { 1966, "Op4LevelScaleData", 0, 0, 384 },
    { 1967, "Op5LevelScaleData", 0, 0, 384 },
    { 1968, "Op6LevelScaleData", 0, 0, 384 },
    { 1969, "OscopeFreq", 0, 0, 24 },
    { 1970, "OscopeSampleRate", 0, 0, 4 },
    { 1971, "OscopeStream", 0, 0, 8 },
};

class EngineLibraryParameterTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { sLibrary = new LoadedEngineLibrary(FENMAR_PROCESSOR_LIBRARY_PATH); }
    static void TearDownTestSuite()
    {
        delete sLibrary;
        sLibrary = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(sLibrary->IsLoaded()) << sLibrary->GetError();
        mFactory.reset(sLibrary->GetFactoryFunction()());
        ASSERT_NE(mFactory, nullptr);
        mProcessor.reset(mFactory->CreateProcessor());
        ASSERT_NE(mProcessor, nullptr);
    }

    static LoadedEngineLibrary* sLibrary;
    FactoryPtr mFactory;
    ProcessorPtr mProcessor;
};

LoadedEngineLibrary* EngineLibraryParameterTest::sLibrary = nullptr;

TEST_F(EngineLibraryParameterTest, AllNamesAreUniqueAndOnlyTheDescribedFieldsAreWritten)
{
    std::set<std::string> names;
    for (uint32_t index = 0; index < 1972; ++index)
    {
        SCOPED_TRACE(index);
        ParamInfo info = MakePrefilledParamInfo();
        int32_t id = -1;
        ASSERT_TRUE(mProcessor->GetParameterInfoWithId(index, &id, &info));
        EXPECT_EQ(id, int32_t(index));
        ASSERT_EQ(info.name[sizeof(info.name) - 1], '\0');
        const std::string name(info.name);
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(names.insert(name).second) << "duplicate name " << name;
        EXPECT_EQ(info.min, 0.0f);
        EXPECT_EQ(info.max, 1.0f);
        EXPECT_EQ(info.reserved, 0);
        EXPECT_GE(info.stepCount, 0);
        EXPECT_EQ(info.kind, index < 1962 ? 1 : 0);
        EXPECT_EQ(info.dataSize == 0, index < 1962);
        // The rest of the name buffer stays as the caller pre-filled it.
        for (size_t i = name.size(); i < sizeof(info.name); ++i)
        {
            ASSERT_EQ(info.name[i], '\0');
        }
    }
    EXPECT_EQ(names.size(), 1972u);
}

TEST_F(EngineLibraryParameterTest, SampledTableAcrossEveryBlockBoundary)
{
    for (const ExpectedParameter& expected : kSamples)
    {
        SCOPED_TRACE(expected.index);
        ParamInfo info = MakePrefilledParamInfo();
        ASSERT_TRUE(mProcessor->GetParameterInfo(expected.index, &info));
        EXPECT_STREQ(info.name, expected.name);
        EXPECT_EQ(info.stepCount, expected.stepCount);
        EXPECT_EQ(info.kind, expected.kind);
        EXPECT_EQ(info.dataSize, expected.dataSize);
    }
}

TEST_F(EngineLibraryParameterTest, IndexPastTheTableAnswersFalseAndWritesNothing)
{
    for (const uint32_t index : { 1972u, 1973u, 0xFFFFFFFFu })
    {
        SCOPED_TRACE(index);
        ParamInfo info = MakePrefilledParamInfo();
        std::memset(info.name, 'x', sizeof(info.name));
        const ParamInfo before = info;
        int32_t id = 12345;
        EXPECT_FALSE(mProcessor->GetParameterInfoWithId(index, &id, &info));
        EXPECT_EQ(id, 12345);
        EXPECT_FALSE(mProcessor->GetParameterInfo(index, &info));
        EXPECT_EQ(std::memcmp(&before, &info, sizeof(info)), 0);
    }
}

} // namespace
