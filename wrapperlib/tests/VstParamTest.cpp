#include "Params/VstParam.h"
#include "LogRecorder.h"
#include "LogTestSupport.h"
#include "Params/ParamListenerRegistry.h"
#include "Params/Utf16Text.h"
#include "TestListeners.h"
#include "math/mapping/PotardMappingUtils.h"
#include "math/mapping/TablePotardMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using MappingTools::MappingHolder;

std::string ToUtf8(const Steinberg::Vst::TChar* text)
{
    return Utf16Text::ToUtf8(text);
}

/** A VstParam that counts the SDK's change signals. */
class CountingVstParam : public VstParam
{
public:
    using VstParam::VstParam;
    void updateDone(Steinberg::int32 /*message*/) override { ++mChanges; }
    int mChanges = 0;
};

struct Fixture
{
    ItemList mItems;
    std::unique_ptr<MappingTools::TablePotardMapping> mTable;
    ParamDescriptor mDescriptor;
};

/** A discrete parameter with `count` items "I0", "I1", ... */
std::unique_ptr<Fixture> Discrete(int count)
{
    auto f = std::make_unique<Fixture>();
    for (int i = 0; i < count; ++i)
        f->mItems.mTexts.push_back("I" + std::to_string(i));
    f->mDescriptor.mIsList = true;
    f->mDescriptor.mItemList = &f->mItems;
    f->mDescriptor.mDefaultValue.SetFloat(0.0f);
    return f;
}

/** A continuous parameter with a linear mapping over min..max. */
std::unique_ptr<Fixture> Linear(float min, float max, bool flipped = false)
{
    auto f = std::make_unique<Fixture>();
    f->mDescriptor.mMapping = MappingTools::PotardMappingUtils::CreateMapping("linear", -1, min, max);
    f->mDescriptor.mMapping.SetReverse(flipped);
    return f;
}

/** A continuous parameter with a table mapping (its own range). */
std::unique_ptr<Fixture> Table(std::vector<float> values)
{
    auto f = std::make_unique<Fixture>();
    f->mTable = std::make_unique<MappingTools::TablePotardMapping>(std::move(values));
    f->mDescriptor.mMapping = MappingHolder(*f->mTable, -1, 0.0f, 1.0f);
    return f;
}

TEST(VstParam, ConversionTable)
{
    struct Case
    {
        const char* mName;
        std::unique_ptr<Fixture> mFixture;
        std::vector<std::pair<double, double>> mToPlain;      // normalised -> plain
        std::vector<std::pair<double, double>> mToNormalized; // plain -> normalised
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Case cases[] = {
        { "5 items",
          Discrete(5),
          { { 0.99, 4 }, { 0.2, 1 }, { 0.0, 0 }, { 1.0, 4 }, { 1.7, 4 }, { -0.5, 0 }, { nan, 0 }, { 0.5, 2 } },
          { { 4, 1.0 }, { 1, 0.25 }, { 2.7, 0.5 }, { 0, 0.0 }, { nan, 0.0 } } },
        { "1 item", Discrete(1), { { 0.0, 0 }, { 0.7, 0 }, { 1.0, 0 } }, { { 0, 0.0 }, { 3, 0.0 } } },
        { "no items", Discrete(0), { { 0.5, 0 } }, { { 2, 0.0 } } },
        { "linear 0..100",
          Linear(0, 100),
          { { 0.0, 0 }, { 0.25, 25 }, { 1.0, 100 }, { 1.5, 100 }, { nan, 0 } },
          { { 25, 0.25 }, { 150, 1.0 }, { -3, 0.0 } } },
        { "flipped linear 0..100",
          Linear(0, 100, true),
          { { 0.0, 100 }, { 0.25, 75 }, { 1.0, 0 } },
          { { 100, 0.0 }, { 75, 0.25 }, { 0, 1.0 } } },
        { "linear -12..12", Linear(-12, 12), { { 0.5, 0 }, { 0.0, -12 } }, { { 0, 0.5 }, { 12, 1.0 } } },
        { "reversed range 10..0", Linear(10, 0), { { 0.0, 10 }, { 1.0, 0 } }, { { 2.5, 0.75 }, { 20, 0.0 } } },
        { "table 1, 10, 100",
          Table({ 1, 10, 100 }),
          { { 0.0, 1 }, { 0.5, 10 }, { 1.0, 100 }, { 0.25, 5.5 } },
          { { 10, 0.5 }, { 55, 0.75 }, { 1, 0.0 }, { 1000, 1.0 } } },
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        VstParam param(3, c.mFixture->mDescriptor, nullptr);
        for (const auto& [normalized, plain] : c.mToPlain)
            EXPECT_NEAR(param.toPlain(normalized), plain, 1e-4) << "toPlain(" << normalized << ")";
        for (const auto& [plain, normalized] : c.mToNormalized)
            EXPECT_NEAR(param.toNormalized(plain), normalized, 1e-5) << "toNormalized(" << plain << ")";
    }
}

TEST(VstParam, TextForms)
{
    auto wide = Linear(0, 200);
    VstParam param(1, wide->mDescriptor, nullptr);
    struct ToStringCase
    {
        double mPlain;
        const char* mText;
    };
    const ToStringCase toString[] = {
        { 123.456, "123" },   { 12.345, "12.3" }, { 1.2345, "1.23" },
        { 0.12345, "0.123" }, { 200, "200" },     { 0, "0.000" },
    };
    for (const ToStringCase& c : toString)
    {
        Steinberg::Vst::String128 text;
        param.toString(c.mPlain / 200.0, text);
        EXPECT_EQ(ToUtf8(text), c.mText) << c.mPlain;
    }
    param.toString(0.5, nullptr); // nothing happens

    struct FromStringCase
    {
        const char* mText;
        bool mOk;
        double mNormalized;
    };
    const FromStringCase fromString[] = {
        { "50", true, 0.25 },      { "50,5", true, 0.2525 }, { "50.5", true, 0.2525 }, { "about 25 Hz", true, 0.125 },
        { "-3", true, 0.0 },       { "400", true, 1.0 },     { "x", false, 0.0 },      { "", false, 0.0 },
        { "1,5,5", true, 0.0075 },
    };
    for (const FromStringCase& c : fromString)
    {
        const std::u16string text = Utf16Text::FromUtf8(c.mText);
        double normalized = -1.0;
        EXPECT_EQ(param.fromString(text.c_str(), normalized), c.mOk) << c.mText;
        if (c.mOk)
        {
            EXPECT_NEAR(normalized, c.mNormalized, 1e-6) << c.mText;
        }
    }
    double unused = 0.0;
    EXPECT_FALSE(param.fromString(nullptr, unused));
}

TEST(VstParam, DiscreteTextForms)
{
    Fixture f;
    f.mItems.mTexts = { "Off", "On" };
    f.mDescriptor.mIsList = true;
    f.mDescriptor.mItemList = &f.mItems;
    VstParam onOff(2, f.mDescriptor, nullptr);
    struct Case
    {
        const char* mText;
        bool mOk;
        double mNormalized;
    };
    const Case cases[] = {
        { "On", true, 1.0 }, { "Off", true, 0.0 },  { "1", true, 1.0 },   { "0", true, 0.0 },  { "2", false, 0.0 },
        { "x", true, 0.0 },  { "1 dB", true, 1.0 }, { "-1", false, 0.0 }, { "on", true, 0.0 }, { "", false, 0.0 },
    };
    for (const Case& c : cases)
    {
        const std::u16string text = Utf16Text::FromUtf8(c.mText);
        double normalized = -1.0;
        EXPECT_EQ(onOff.fromString(text.c_str(), normalized), c.mOk) << c.mText;
        if (c.mOk)
        {
            EXPECT_EQ(normalized, c.mNormalized) << c.mText;
        }
    }

    // Item texts reach the host as UTF-16, both ways.
    Fixture g;
    g.mItems.mTexts = { "Größe", "日本", "𝄞 clef" };
    g.mDescriptor.mIsList = true;
    g.mDescriptor.mItemList = &g.mItems;
    VstParam names(3, g.mDescriptor, nullptr);
    Steinberg::Vst::String128 text;
    for (int i = 0; i < 3; ++i)
    {
        names.toString(i / 2.0, text);
        EXPECT_EQ(ToUtf8(text), g.mItems.mTexts[i]);
        double normalized = -1.0;
        EXPECT_TRUE(names.fromString(text, normalized));
        EXPECT_EQ(normalized, i / 2.0);
    }
    EXPECT_EQ(std::u16string(text), u"𝄞 clef");
}

TEST(VstParam, ParameterInformation)
{
    ItemList items;
    items.mTexts = { "a", "b", "c", "d", "e" };
    ParamDescriptor d;
    d.mDisplayName = "Op 1 Größe";
    d.mUnit = "s-ms";
    d.mIsList = true;
    d.mItemList = &items;
    d.mDefaultValue.SetFloat(0.25f);
    d.mVstFlags = VstFlags::kCanAutomate | VstFlags::kMeterValue;
    VstParam param(1000017, d, nullptr);
    const Steinberg::Vst::ParameterInfo& info = param.getInfo();
    EXPECT_EQ(info.id, 1000017u);
    EXPECT_EQ(ToUtf8(info.title), "Op 1 Größe");
    EXPECT_EQ(ToUtf8(info.shortTitle), "Op 1 Größe");
    EXPECT_EQ(ToUtf8(info.units), "s");
    EXPECT_EQ(param.GetUnits(), "s-ms");
    EXPECT_EQ(info.stepCount, 4);
    EXPECT_EQ(info.defaultNormalizedValue, 0.25);
    EXPECT_EQ(info.flags, VstFlags::kCanAutomate | VstFlags::kMeterValue);
    EXPECT_EQ(info.unitId, 0);
    EXPECT_EQ(param.getPrecision(), 4);
    EXPECT_EQ(param.getNormalized(), 0.25);
    EXPECT_EQ(param.GetValue().GetFloat(), 0.25f);

    struct UnitCase
    {
        const char* mUnits;
        const char* mHost;
    };
    for (const UnitCase& c : { UnitCase { "s-ms", "s" }, UnitCase { "s-msx", "s" }, UnitCase { "ms-s", "ms" },
                               UnitCase { "Hz", "Hz" }, UnitCase { "s", "s" }, UnitCase { "", "" } })
        EXPECT_EQ(VstParam::GetHostUnits(c.mUnits), c.mHost) << c.mUnits;

    for (int count : { 0, 1, 2 })
    {
        auto f = Discrete(count);
        EXPECT_EQ(VstParam(1, f->mDescriptor, nullptr).getInfo().stepCount, count >= 2 ? count - 1 : 0);
    }

    // A default outside 0..1 is clamped for the host value but reported as given.
    ParamDescriptor loud;
    loud.mDefaultValue.SetFloat(1.5f);
    VstParam clamped(4, loud, nullptr);
    EXPECT_EQ(clamped.getNormalized(), 1.0);
    EXPECT_EQ(clamped.GetValue().GetFloat(), 1.0f);
    EXPECT_EQ(clamped.getInfo().defaultNormalizedValue, 1.5);
}

TEST(VstParam, Names)
{
    ParamDescriptor d;
    d.mDisplayName = "Cutoff";
    VstParam param(1, d, nullptr);
    param.SetName("");
    EXPECT_EQ(param.GetName(), "Undefined");
    EXPECT_EQ(ToUtf8(param.getInfo().title), "Undefined");
    EXPECT_EQ(ToUtf8(param.getInfo().shortTitle), "Undefined");

    // Titles hold at most 127 UTF-16 units and never half of a surrogate pair.
    const std::string longName(200, 'x');
    param.SetName(longName);
    EXPECT_EQ(param.GetName(), longName);
    EXPECT_EQ(ToUtf8(param.getInfo().title), std::string(127, 'x'));
    std::string clefs = std::string(126, 'y') + "𝄞";
    param.SetName(clefs);
    EXPECT_EQ(ToUtf8(param.getInfo().title), std::string(126, 'y'));
    // Invalid UTF-8 becomes a replacement character instead of failing.
    param.SetName("bad \xff byte");
    EXPECT_EQ(ToUtf8(param.getInfo().title), "bad \xEF\xBF\xBD byte");
}

TEST(VstParam, SetNormalizedClampsAndSignals)
{
    ParamDescriptor d;
    d.mDefaultValue.SetFloat(0.0f);
    CountingVstParam param(1, d, nullptr);
    EXPECT_EQ(param.mChanges, 0);
    EXPECT_TRUE(param.setNormalized(0.5));
    EXPECT_FALSE(param.setNormalized(0.5));
    EXPECT_TRUE(param.setNormalized(7.0));
    EXPECT_EQ(param.getNormalized(), 1.0);
    EXPECT_TRUE(param.setNormalized(-2.0));
    EXPECT_EQ(param.getNormalized(), 0.0);
    EXPECT_TRUE(param.setNormalized(0.3));
    EXPECT_TRUE(param.setNormalized(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(param.getNormalized(), 0.0);
    EXPECT_EQ(param.mChanges, 5);
}

TEST(VstParam, ValuesByOrigin)
{
    Halvorn::Testing::FreshLogger fresh;
    Halvorn::Testing::LogRecorder recorder("internal");
    ParamListenerRegistry registry;
    Testing::RecordingListener listener;
    registry.AddListener(&listener, 1, ParamListenerRegistry::kPrimary);
    ParamDescriptor d;
    d.mDefaultValue.SetFloat(0.0f);
    CountingVstParam param(1, d, &registry);

    // Origins 0 and 1 write the host value directly: no clamping, no change signal.
    param.SetValue(ParamValue(1.7f), 1, 0);
    EXPECT_FLOAT_EQ(param.getNormalized(), 1.7);
    param.SetValue(ParamValue(0.3f), 0, 0);
    EXPECT_FLOAT_EQ(param.getNormalized(), 0.3);
    EXPECT_EQ(param.mChanges, 0);
    // Other origins go through setNormalized.
    param.SetValue(ParamValue(1.7f), 3, 2);
    EXPECT_EQ(param.getNormalized(), 1.0);
    EXPECT_EQ(param.GetValue().GetFloat(), 1.7f); // the parameter keeps what it was given
    EXPECT_EQ(param.mChanges, 1);
    EXPECT_EQ(listener.mCalls.size(), 1u);

    // A data value counts as 0 and logs.
    param.SetValue(ParamValue("abcd", 4), 2, 0);
    EXPECT_EQ(param.getNormalized(), 0.0);
    EXPECT_EQ(recorder.At("error").size(), 1u);

    // The host sets the parameter: no OnValueSet side effects, no listener.
    param.SetHostNormalizedValue(2.0);
    EXPECT_EQ(param.getNormalized(), 1.0);
    EXPECT_TRUE(param.GetValue().IsFloat());
    EXPECT_EQ(param.GetValue().GetFloat(), 1.0f);
    EXPECT_EQ(listener.mCalls.size(), 1u);
}

TEST(VstParam, CopiesKeepTheMappingAndStartWithOneReference)
{
    auto f = Linear(0, 100, true);
    ParamListenerRegistry registry;
    VstParam original(1, f->mDescriptor, &registry);
    original.addRef();
    VstParam copy(original);
    EXPECT_EQ(copy.getRefCount(), 1);
    EXPECT_EQ(copy.GetRegistry(), &registry);
    EXPECT_EQ(copy.toPlain(0.0), 100.0);
    EXPECT_TRUE(copy.GetMapping().IsReverse());
    EXPECT_EQ(copy.GetMapping().GetMax(), 100.0f);
    original.release();

    auto t = Table({ 1, 10, 100 });
    VstParam table(2, t->mDescriptor, nullptr);
    VstParam tableCopy(table);
    EXPECT_TRUE(tableCopy.GetMapping().IsAbsolute());
    EXPECT_NEAR(tableCopy.toPlain(0.5), 10.0, 1e-5);
}

} // namespace
} // namespace Halvorn::WrapperLib
