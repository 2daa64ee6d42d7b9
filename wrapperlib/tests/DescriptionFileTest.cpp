// The instrument's shipped description ("Fenmar V.xml") against the loader, the real engine's
// parameter table, the host-visible order hosts rely on, and a playable init voice; and the
// actions file that names parameters of it.

#include "DescriptionFileSupport.h"

#include "HalvornProcessor/ValueScaling.h"
#include "InstrumentCatalogue.h"
#include "Params/ParamIds.h"
#include "PathUtils.h"
#include "xml_tools/XmlTools.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Halvorn::Processor::IProcessor_V5;
using Halvorn::Processor::MIDIPacket;
using Halvorn::Processor::ProcessData;

constexpr uint32_t kEngineParameterCount = 1972;

class DescriptionFileTest : public testing::Test, public Testing::ShippedDescriptionTest
{
protected:
    void SetUp() override { mStatus = LoadShippedDescription(); }

    /** Every descriptor the file declares (reserved ones left out), with its id. */
    std::vector<std::pair<uint32_t, const ParamDescriptor*>> Declared() const
    {
        std::vector<std::pair<uint32_t, const ParamDescriptor*>> all;
        const ParameterDescriptors& set = Descriptors();
        for (uint32_t i = 0; i < set.GetVstParamCount(); ++i)
            if (!IsReserved(set, i))
                all.emplace_back(i, &set.GetVstParamDescriptors()[i]);
        for (uint32_t i = 0; i < set.GetInternalParamCount(); ++i)
            if (!IsReserved(set, i | ParamIds::kInternalBit))
                all.emplace_back(i | ParamIds::kInternalBit, &set.GetInternalParamDescriptors()[i]);
        return all;
    }

    int mStatus = 0;
};

TEST_F(DescriptionFileTest, LoadsWithoutWarningsAndNamesTheEngineLibrary)
{
    ASSERT_EQ(mStatus, MultiThreadLoader::kLoaded) << ParseError();
    for (const char* level : { "warning", "error" })
    {
        EXPECT_EQ(mLog.Messages("description", level), std::vector<std::string> {}) << level;
        EXPECT_EQ(mLog.Messages("parameters", level), std::vector<std::string> {}) << level;
    }
    const ProcessorDescriptors& processors = *ProcessorDescriptors::GetInstance();
    ASSERT_EQ(processors.GetCount(), 1u);
    EXPECT_EQ(processors.Get(0).mProcessorInstanceName, "Fenmar V");
    EXPECT_TRUE(processors.Get(0).mIsMain);
    // Looked up beside the plug-in binary: the engine library's own file name.
    EXPECT_EQ(processors.Get(0).mProcessorFullName, "./" + GetLastPathComponent(FENMAR_ENGINE_LIBRARY));
}

TEST_F(DescriptionFileTest, EveryEngineParameterIsBoundOnceWithCompatibleValues)
{
    ASSERT_EQ(mStatus, MultiThreadLoader::kLoaded);
    Testing::RealEngine engine;
    ASSERT_TRUE(engine.IsReady());
    ASSERT_EQ(engine.Handler().GetParamInfos().size(), kEngineParameterCount);

    // The one deliberate double binding: the host's "all sounds off" and the controller's panic
    // button both reach the engine's panic.
    const std::map<std::string, int> kIntentional = { { "Panic", 2 } };

    std::map<int32_t, std::vector<std::string>> bindings;
    for (const auto& [id, desc] : Declared())
    {
        if (!desc->IsTransmitted())
            continue;
        SCOPED_TRACE(desc->mName);
        const int32_t engineId = engine.IdOf(desc->mProcessorParamName);
        ASSERT_GE(engineId, 0) << "unknown engine parameter " << desc->mProcessorParamName;
        bindings[engineId].push_back(desc->mName);
        const auto& info = engine.Info(engineId);

        // Data blocks bind data parameters of the same size, and only those.
        ASSERT_EQ(desc->mDefaultValue.IsData(), info.kind == 0);
        if (info.kind == 0)
        {
            EXPECT_EQ(desc->mDefaultValue.GetSize(), info.dataSize);
            EXPECT_EQ(id & ParamIds::kInternalBit, ParamIds::kInternalBit) << "data must be internal";
            continue;
        }
        if (!desc->mIsList)
            continue;
        // Every item converts to an engine step and back to the same item.
        const size_t items = desc->GetItemCount();
        ASSERT_GE(items, 2u);
        const int64_t limit = info.stepCount != 0 ? info.stepCount : static_cast<int64_t>(items);
        for (size_t i = 0; i < items; ++i)
        {
            const int32_t value = desc->mItemList->mValues[i];
            EXPECT_GE(value, 0) << desc->mItemList->mTexts[i];
            EXPECT_LT(value, limit) << desc->mItemList->mTexts[i];
            const float position = static_cast<float>(i) / static_cast<float>(items - 1);
            float engineValue = -1.0f;
            ASSERT_TRUE(
                ScaleParamValueToIProcessor(*desc, static_cast<uint32_t>(info.stepCount), &engineValue, position));
            EXPECT_FLOAT_EQ(ScaleIProcessorValueToParam(*desc, static_cast<uint32_t>(info.stepCount), engineValue),
                            position);
        }
    }

    for (uint32_t index = 0; index < kEngineParameterCount; ++index)
    {
        const std::string name = engine.Handler().GetParamInfos().at(index).name;
        const auto intentional = kIntentional.find(name);
        const size_t expected = intentional == kIntentional.end() ? 1 : static_cast<size_t>(intentional->second);
        EXPECT_EQ(bindings[static_cast<int32_t>(index)].size(), expected) << "engine parameter " << name;
    }
}

TEST_F(DescriptionFileTest, ValuesTheEngineWritesAreReadBackAndNeverSaved)
{
    ASSERT_EQ(mStatus, MultiThreadLoader::kLoaded);
    std::set<std::string> engineWritten = { "Lfo1Phase",  "Lfo2Phase",        "SeqState",    "MTS_HasMaster",
                                            "OscopeFreq", "OscopeSampleRate", "OscopeStream" };
    for (const char* env : { "Op1", "Op2", "Op3", "Op4", "Op5", "Op6", "Pitch", "Mod1", "Mod2" })
        for (const char* suffix : { "FenmarState", "FenmarPos", "AdsrState", "AdsrPos", "MsegState", "MsegPos",
                                    "MsegSyncState", "MsegSyncPos" })
            engineWritten.insert(std::string(env) + suffix);
    for (int slot = 1; slot <= 4; ++slot)
        engineWritten.insert("Fx" + std::to_string(slot) + "CompMeter");

    std::set<std::string> listened;
    for (const auto& [id, desc] : Declared())
    {
        if (!desc->mEngineListener)
            continue;
        SCOPED_TRACE(desc->mName);
        listened.insert(desc->mProcessorParamName);
        EXPECT_EQ(id & ParamIds::kInternalBit, ParamIds::kInternalBit);
        EXPECT_FALSE(desc->HasFlags(ParamFlags::kSavedInState));
        EXPECT_FALSE(desc->HasFlags(ParamFlags::kSavedInPreset));
        EXPECT_TRUE(desc->HasFlags(ParamFlags::kIgnoreOnLoad)); // never pushed to the engine
    }
    EXPECT_EQ(listened, engineWritten);
}

TEST_F(DescriptionFileTest, HostVisibleOrderIsTheContractHostsAutomate)
{
    ASSERT_EQ(mStatus, MultiThreadLoader::kLoaded);
    const ParameterDescriptors& set = Descriptors();

    // Host-visible ids are positions: these anchors must never move.
    const std::vector<std::pair<std::string, uint32_t>> kAnchors = {
        { "Algorithm", 0 },         { "Op 1 Mute", 17 },
        { "Op 2 Mute", 163 },       { "Pitch EG", 893 },
        { "Mod 1 EG Mode", 1013 },  { "LFO 1 Wave", 1251 },
        { "Macro 1", 1266 },        { "Mod Matrix Source 1", 1270 },
        { "Seq On/Off", 1510 },     { "FX Routing", 1620 },
        { "FX 1 Type", 1621 },      { "Master Volume", 1871 },
        { "VST3_PitchBend", 1872 }, { "VST3_CtrlAllSoundsOff", 1879 },
    };
    for (const auto& [name, id] : kAnchors)
        EXPECT_EQ(IdOf(name), id) << name;

    // Every automatable parameter comes before the first one that is not, and the declared
    // host-visible parameters end with the MIDI-controller ones.
    const uint32_t firstReserved = set.GetFirstMIDICCHelperVstIndex() - 94;
    ASSERT_EQ(firstReserved, 1880u);
    bool automatable = true;
    for (uint32_t i = 0; i < set.GetVstParamCount(); ++i)
    {
        const ParamDescriptor& desc = set.GetVstParamDescriptors()[i];
        const bool canAutomate = (desc.mVstFlags & VstFlags::kCanAutomate) != 0;
        if (!canAutomate)
            automatable = false;
        EXPECT_TRUE(automatable || !canAutomate) << desc.mName;
        if (i < firstReserved)
        {
            EXPECT_EQ(canAutomate, desc.mName.rfind("VST3_", 0) != 0) << desc.mName;
        }
    }
    // The MIDI-controller parameters were registered for the host's controller assignment.
    for (const char* name : { "VST3_PitchBend", "VST3_CtrlModWheel", "VST3_CtrlAllNotesOff", "VST3_CtrlAllSoundsOff" })
    {
        EXPECT_TRUE(Param(name).mIsMidiControllerParam) << name;
        EXPECT_FALSE(Param(name).HasFlags(ParamFlags::kSavedInPreset)) << name;
    }
}

TEST_F(DescriptionFileTest, DisplayValuesReadAsAMusicianExpects)
{
    ASSERT_EQ(mStatus, MultiThreadLoader::kLoaded);
    struct ItemCase
    {
        const char* name;
        size_t items;
        const char* defaultText;
    };
    const ItemCase itemCases[] = {
        { "Op 3 Output Level", 100, "0" },
        { "Op 1 Output Level", 100, "99" },
        { "Op 1 Freq Coarse", 66, "1" },
        { "Op 1 Detune", 31, "0" },
        { "Op 1 Level Scale Break Point", 100, "C3" },
        { "Key Transpose", 49, "0" },
        { "Master Tuning", 128, "0" },
        { "Algorithm", 32, "1" },
        { "Polyphony", 10, "16" },
        { "Pitch Bend Range", 25, "2" },
        { "Op 1 Osc Wave", 25, "Sine" },
        { "Mod Matrix Destination 8", 154, "LFO 2 Amplitude" },
    };
    for (const ItemCase& c : itemCases)
    {
        SCOPED_TRACE(c.name);
        const ParamDescriptor& desc = Param(c.name);
        ASSERT_TRUE(desc.mIsList);
        ASSERT_EQ(desc.GetItemCount(), c.items);
        const size_t item = static_cast<size_t>(std::lround(desc.mDefaultValue.GetFloat() * float(c.items - 1)));
        EXPECT_EQ(desc.mItemList->mTexts[item], c.defaultText);
    }

    struct DisplayCase
    {
        const char* name;
        const char* unit;
        float position;
        float display;
        float tolerance;
    };
    const DisplayCase displayCases[] = {
        { "Op 1 EG Rate 1", "", 1.0f, 99.0f, 1e-4f },
        { "Op 1 EG Level 4", "", 0.0f, 0.0f, 1e-4f },
        { "Op 1 Freq Fixed", "Hz", 1.0f, 20000.0f, 0.01f },
        { "Op 1 Freq Fixed", "Hz", 0.5f, 0.37f + 19999.63f / 8.0f, 0.01f },
        { "Op 1 Rate Multiply", "x", 0.5f, 1.0f, 1e-4f },
        { "Op 1 DADSR Decay", "s", 0.5f, 15.0f, 1e-4f },
        { "FX 1 Analog Delay Time", "s", 0.5f, 0.012f + 0.988f / 4.0f, 1e-5f },
        { "FX 1 Comp Ratio", "", 1.0f, 20.0f, 1e-3f },
        { "FX 1 EQ Low Freq", "Hz", 0.5f, 48.0f, 0.05f },
        { "Master Volume", "dB", 0.0f, -80.0f, 0.01f },
        { "Master Volume", "dB", 1.0f, 24.0f, 0.01f },
        { "Seq Resolution", "s", 1.0f, 10.0f, 1e-3f },
    };
    for (const DisplayCase& c : displayCases)
    {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.position));
        const ParamDescriptor& desc = Param(c.name);
        EXPECT_EQ(desc.mUnit, c.unit);
        EXPECT_NEAR(desc.mMapping.ToDisplayValue(c.position), c.display, c.tolerance);
    }
    // The level controls start at unity gain.
    for (const char* name : { "Master Volume", "FX Mix 1", "FX Mix 2" })
        EXPECT_NEAR(Param(name).mMapping.ToDisplayValue(Param(name).mDefaultValue.GetFloat()), 0.0f, 0.2f) << name;
}

/** Frequency from the zero crossings of a steady tone (interpolated between samples). */
double CrossingFrequency(const std::vector<float>& x, double rate)
{
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double at = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
            if (first < 0.0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : double(crossings - 1) * rate / (last - first);
}

TEST_F(DescriptionFileTest, DefaultsPlayNote69At440Hertz)
{
    ASSERT_EQ(mStatus, MultiThreadLoader::kLoaded);
    Testing::RealEngine engine;
    ASSERT_TRUE(engine.IsReady());
    constexpr float kRate = 48000.0f;
    ASSERT_TRUE(engine.Handler().Setup({ kRate }));
    auto& processor = static_cast<IProcessor_V5&>(*engine.Handler().GetProcessor());

    // Push every default as a binding does: parameters ignored on load keep the engine's value.
    for (const auto& [id, desc] : Declared())
    {
        if (!desc->IsTransmitted() || desc->HasFlags(ParamFlags::kIgnoreOnLoad))
            continue;
        SCOPED_TRACE(desc->mName);
        const int32_t engineId = engine.IdOf(desc->mProcessorParamName);
        ASSERT_GE(engineId, 0);
        if (desc->mDefaultValue.IsData())
        {
            int32_t size = static_cast<int32_t>(desc->mDefaultValue.GetSize());
            ASSERT_TRUE(processor.SetParameterData(uint32_t(engineId), desc->mDefaultValue.GetData(), &size));
            continue;
        }
        float value = 0.0f;
        ASSERT_TRUE(ScaleParamValueToIProcessor(*desc, uint32_t(engine.Info(engineId).stepCount), &value,
                                                desc->mDefaultValue.GetFloat()));
        ASSERT_TRUE(processor.SetParameterValue(uint32_t(engineId), value));
    }

    std::array<float, 32> left {};
    std::array<float, 32> right {};
    float* outputs[] = { left.data(), right.data() };
    MIDIPacket note;
    note.status = 0x90;
    note.data1 = 69;
    note.data2 = 100;
    note.length = 3;
    ProcessData data {};
    data.outputs = outputs;
    data.numOutputs = 2;
    data.numFrames = 32;
    data.transport.sampleRate = kRate;

    std::vector<float> signal;
    const size_t skip = size_t(kRate * 0.1f) / 32; // past the attack
    for (size_t block = 0; block < skip + 1500; ++block)
    {
        data.midiIn.count = block == 0 ? 1 : 0;
        data.midiIn.packets = block == 0 ? &note : nullptr;
        ASSERT_TRUE(processor.Process(&data));
        if (block >= skip)
            signal.insert(signal.end(), left.begin(), left.end());
    }
    float peak = 0.0f;
    for (const float v : signal)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f);
    EXPECT_LT(peak, 1.0f);
    EXPECT_NEAR(CrossingFrequency(signal, kRate), 440.0, 0.2);
}

TEST_F(DescriptionFileTest, ActionsFileNamesThisInstrumentAndItsParameters)
{
    ASSERT_EQ(mStatus, MultiThreadLoader::kLoaded);
    XmlDocument document;
    std::string buffer;
    const XmlNode* root =
        xml_tools::LoadRootNode(Testing::kResourcesFolder + "/" + Testing::kActionsFile, document, buffer, false);
    ASSERT_NE(root, nullptr);

    const XmlNode* cache = root->first_node("engine_cache");
    ASSERT_NE(cache, nullptr);
    ASSERT_NE(cache->first_attribute("max_count"), nullptr);
    const XmlNode* cached = cache->first_node("instrument");
    ASSERT_NE(cached, nullptr);
    // The cache names engine processors by their instance.
    EXPECT_STREQ(cached->first_attribute("name")->value(),
                 ProcessorDescriptors::GetInstance()->Get(0).mProcessorInstanceName.c_str());

    const XmlNode* limiter = root->first_node("poly_limiter");
    ASSERT_NE(limiter, nullptr);
    const XmlNode* limited = limiter->first_node("instrument");
    ASSERT_NE(limited, nullptr);
    // The limiter names the instrument by its catalogue name: the instrument these tests load.
    EXPECT_EQ(InstrumentCatalogue::GetIndexFromName(limited->first_attribute("name")->value()), kInstrument);
    // Its polyphony parameter must be internal; both must be discrete.
    const std::string poly = limited->first_attribute("poly_param")->value();
    const std::string unison = limited->first_attribute("unison_param")->value();
    EXPECT_EQ(IdOf(poly) & ParamIds::kInternalBit, ParamIds::kInternalBit);
    EXPECT_TRUE(Param(poly).mIsList);
    EXPECT_TRUE(Param(unison).mIsList);
}

} // namespace
} // namespace Halvorn::WrapperLib
