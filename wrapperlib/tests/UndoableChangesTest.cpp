#include "Params/InternalParam.h"
#include "Params/ParamIds.h"
#include "Params/ParameterUndoableChange.h"
#include "Params/PresetUndoableChange.h"
#include "Params/UndoSystem.h"
#include "Params/UndoSystemTransaction.h"
#include "Params/Utf16Text.h"
#include "Params/VstParam.h"
#include "UndoTestSupport.h"
#include "math/mapping/PotardMappingUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::FakePresetManager;
using Testing::FakeUndoController;
using Testing::NamedSnapshot;

/** A host-visible parameter whose host text is not ASCII. */
class SymbolParam : public VstParam
{
public:
    using VstParam::VstParam;
    void toString(Steinberg::Vst::ParamValue value, Steinberg::Vst::String128 text) const override
    {
        Utf16Text::CopyToBuffer(value < 0.5 ? "−∞" : "½", text, 127);
    }
};

/** A few parameters of different kinds, registered with a fake controller. */
struct ParamSet
{
    ParamSet()
    {
        mWaveItems.mTexts = { "Sine", "Saw", "Süß", "Noise" };
        ParamDescriptor wave;
        wave.mDisplayName = "Wave";
        wave.mIsList = true;
        wave.mItemList = &mWaveItems;
        mWave = std::make_unique<VstParam>(kWave, wave, nullptr);

        ParamDescriptor level;
        level.mDisplayName = "Level";
        level.mUnit = "dB";
        level.mMapping = MappingTools::PotardMappingUtils::CreateMapping("linear", -1, 0.0f, 100.0f);
        mLevel = std::make_unique<VstParam>(kLevel, level, nullptr);

        ParamDescriptor attack;
        attack.mDisplayName = "Attack";
        attack.mUnit = "s-ms";
        attack.mMapping = MappingTools::PotardMappingUtils::CreateMapping("linear", -1, 0.0f, 10.0f);
        mAttack = std::make_unique<VstParam>(kAttack, attack, nullptr);

        ParamDescriptor gain;
        gain.mDisplayName = "Gain";
        gain.mUnit = "dB";
        mGain = std::make_unique<InternalParam>(kGain, gain, nullptr);

        mModeItems.mTexts = { "Mono", "Poly" };
        ParamDescriptor mode;
        mode.mDisplayName = "Mode";
        mode.mIsList = true;
        mode.mItemList = &mModeItems;
        mMode = std::make_unique<InternalParam>(kMode, mode, nullptr);

        ParamDescriptor symbol;
        symbol.mDisplayName = "Tiefe";
        mSymbol = std::make_unique<SymbolParam>(kSymbol, symbol, nullptr);

        ParamDescriptor curve;
        curve.mDisplayName = "Curve";
        mCurve = std::make_unique<InternalParam>(kCurve, curve, nullptr);

        mController.mParams = { { kWave, mWave.get() },  { kLevel, mLevel.get() }, { kAttack, mAttack.get() },
                                { kGain, mGain.get() },  { kMode, mMode.get() },   { kSymbol, mSymbol.get() },
                                { kCurve, mCurve.get() } };
    }

    static constexpr uint32_t kWave = 4;
    static constexpr uint32_t kLevel = 1000005;
    static constexpr uint32_t kAttack = 6;
    static constexpr uint32_t kGain = ParamIds::kInternalBit | 2;
    static constexpr uint32_t kMode = ParamIds::kInternalBit | 3;
    static constexpr uint32_t kSymbol = 8;
    static constexpr uint32_t kCurve = ParamIds::kInternalBit | 9;

    ItemList mWaveItems;
    ItemList mModeItems;
    std::unique_ptr<VstParam> mWave;
    std::unique_ptr<VstParam> mLevel;
    std::unique_ptr<VstParam> mAttack;
    std::unique_ptr<InternalParam> mGain;
    std::unique_ptr<InternalParam> mMode;
    std::unique_ptr<SymbolParam> mSymbol;
    std::unique_ptr<InternalParam> mCurve;
    FakeUndoController mController;
};

TEST(ParameterUndoableChange, NamesShowTheValuesAsTheUserSeesThem)
{
    ParamSet set;
    const uint8_t bytes[] = { 1, 2, 3 };
    struct Case
    {
        uint32_t mId;
        ParamValue mOld;
        ParamValue mNew;
        const char* mName;
    };
    const Case cases[] = {
        { ParamSet::kWave, ParamValue(0.3f), ParamValue(0.6f), "Wave : Saw > Süß" },
        { ParamSet::kLevel, ParamValue(0.25f), ParamValue(0.5f), "Level : 25.0 dB > 50.0 dB" },
        { ParamSet::kAttack, ParamValue(0.05f), ParamValue(0.5f), "Attack : 0.500 s > 5.00 s" },
        { ParamSet::kGain, ParamValue(0.5f), ParamValue(0.25f), "Gain : 0.500000 > 0.250000" },
        { ParamSet::kMode, ParamValue(0.0f), ParamValue(1.0f), "Mode : Mono > Poly" },
        // The host's UTF-16 text is converted, not cut to one byte per unit.
        { ParamSet::kSymbol, ParamValue(0.0f), ParamValue(1.0f), "Tiefe : −∞ > ½" },
        { ParamSet::kCurve, ParamValue(bytes, 3), ParamValue(bytes, 2), "Curve modified" },
        { 77, ParamValue(0.5f), ParamValue(1.0f), " : 0.500000 > 1.000000" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParameterUndoableChange(set.mController, c.mId, c.mOld, c.mNew).GetName(), c.mName) << c.mId;
}

TEST(ParameterUndoableChange, AppliesThroughTheControllerWithTheUndoOrigin)
{
    ParamSet set;
    ParameterUndoableChange change(set.mController, ParamSet::kLevel, ParamValue(0.25f), ParamValue(0.5f));
    EXPECT_TRUE(change.Undo());
    EXPECT_TRUE(change.Redo());
    EXPECT_EQ(set.mController.mCalls,
              (std::vector<std::string> { "begin 1000005 2", "set 1000005 2 0.250000", "end 1000005 2", "modified",
                                          "begin 1000005 2", "set 1000005 2 0.500000", "end 1000005 2", "modified" }));
}

TEST(ParameterUndoableChange, MergesOnlyItsOwnParameterAndKnowsWhenItIsANoOp)
{
    ParamSet set;
    ParameterUndoableChange first(set.mController, ParamSet::kLevel, ParamValue(0.25f), ParamValue(0.5f));
    const ParameterUndoableChange second(set.mController, ParamSet::kLevel, ParamValue(0.5f), ParamValue(0.75f));
    const ParameterUndoableChange other(set.mController, ParamSet::kWave, ParamValue(0.5f), ParamValue(0.75f));
    const ParameterUndoableChange back(set.mController, ParamSet::kLevel, ParamValue(0.75f), ParamValue(0.25f));

    EXPECT_FALSE(first.MergeWith(&other));
    EXPECT_TRUE(first.MergeWith(&second));
    EXPECT_EQ(first.GetName(), "Level : 25.0 dB > 75.0 dB");
    EXPECT_FALSE(first.IsNoOp());
    EXPECT_TRUE(first.MergeWith(&back));
    EXPECT_TRUE(first.IsNoOp());
}

TEST(ParameterUndoableChange, AGestureBackToItsStartLeavesNoTransaction)
{
    ParamSet set;
    Testing::ManualClock clock;
    Testing::QueuedAsyncCaller async;
    UndoSystem undo(async, clock.AsFunction());
    const auto edit = [&](uint32_t id, float from, float to) {
        undo.AddChange(
            std::make_unique<ParameterUndoableChange>(set.mController, id, ParamValue(from), ParamValue(to)));
    };

    edit(ParamSet::kWave, 0.0f, 0.5f);
    clock.AdvanceMs(500);
    undo.OnEditBegin(ParamSet::kLevel);
    edit(ParamSet::kLevel, 0.2f, 0.4f);
    clock.AdvanceMs(300);
    edit(ParamSet::kLevel, 0.4f, 0.2f);
    // Merged into a no-op and removed; the empty transaction waits for the gesture's end.
    ASSERT_EQ(undo.GetNbTransactions(), 2);
    EXPECT_EQ(undo.GetTransactionName(2), "<Empty Transaction>");
    undo.OnEditEnd(ParamSet::kLevel);
    EXPECT_EQ(undo.GetNbTransactions(), 1);
    EXPECT_EQ(undo.GetCurrentTransactionNumber(), 1);

    // Several edits of one parameter in one transaction keep the first old and the last new value.
    clock.AdvanceMs(500);
    edit(ParamSet::kLevel, 0.1f, 0.2f);
    clock.AdvanceMs(50);
    edit(ParamSet::kWave, 0.5f, 0.0f);
    clock.AdvanceMs(50);
    edit(ParamSet::kLevel, 0.2f, 0.3f);
    EXPECT_EQ(undo.GetTransactionName(2), "Level : 10.0 dB > 30.0 dB | Wave : Süß > Sine");
    clock.AdvanceMs(500);
    set.mController.mCalls.clear();
    undo.Undo();
    EXPECT_EQ(set.mController.mCalls[1], "set 4 2 0.500000");
    EXPECT_EQ(set.mController.mCalls[5], "set 1000005 2 0.100000");
}

TEST(PresetUndoableChange, NamesFromTheLabelThePartOrThePreset)
{
    FakePresetManager presets;
    const auto before = std::make_shared<NamedSnapshot>("Old");
    const auto after = std::make_shared<NamedSnapshot>("New Pad", std::map<int, std::string> { { 2, "Layer B" } });
    EXPECT_EQ(PresetUndoableChange(presets, before, after, 0, false, false).GetName(), "Preset Load : New Pad");
    EXPECT_EQ(PresetUndoableChange(presets, before, after, 2, false, false).GetName(),
              "Preset Load (Part 2) : Layer B");
    EXPECT_EQ(PresetUndoableChange(presets, before, after, 2, false, false, "Swap Parts").GetName(), "Swap Parts");
}

TEST(PresetUndoableChange, LoadsATemporaryPresetFileWithTheUndoLoadFlagSet)
{
    FakePresetManager presets;
    PresetUndoableChange change(presets, std::make_shared<NamedSnapshot>("Old"), std::make_shared<NamedSnapshot>("New"),
                                0, true, false);
    EXPECT_TRUE(change.Undo());
    EXPECT_TRUE(change.Redo());
    EXPECT_EQ(presets.mLog,
              (std::vector<std::string> { "write Old", "undo-load on", "load 0 0 /presets/tmp/Old.preset 3 1",
                                          "remove tmp", "undo-load off", "modified", "write New", "undo-load on",
                                          "load 0 0 /presets/tmp/New.preset 3 1", "remove tmp", "undo-load off" }));
}

TEST(PresetUndoableChange, FailuresThrowAndLeaveTheFlagCleared)
{
    FakePresetManager presets;
    PresetUndoableChange change(presets, std::make_shared<NamedSnapshot>("Old"), std::make_shared<NamedSnapshot>("New"),
                                0, true, true);
    presets.mHasBrowser = false;
    try
    {
        change.Undo();
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "The preset Browser Controller hasn't been created yet");
    }
    EXPECT_TRUE(presets.mLog.empty());

    presets.mHasBrowser = true;
    presets.mBrowser.mThrow = true;
    EXPECT_THROW(change.Redo(), std::runtime_error);
    EXPECT_FALSE(presets.mUndoLoad);
    EXPECT_EQ(presets.mLog.back(), "undo-load off");
    EXPECT_EQ(presets.mLog[presets.mLog.size() - 2], "remove tmp");
}

} // namespace
} // namespace Halvorn::WrapperLib
