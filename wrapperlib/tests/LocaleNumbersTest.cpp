// What the parameter model reads and writes while the process runs with a comma-decimal user
// locale, as a Qt or GTK host sets it: the shipped description, value texts and the host's text
// forms, and the preferences file, each the same as in the "C" locale. The fixture sets the locale
// for the test and restores the previous one.
#include "DescriptionFileSupport.h"

#include "Params/FloatFormat.h"
#include "Params/IMidiControllerParamListener.h"
#include "Params/Preferences.h"
#include "Params/Utf16Text.h"
#include "Params/VstParam.h"
#include "PathUtils.h"
#include "ProcessLocale.h"
#include "math/mapping/PotardMappingUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Halvorn::Testing::ScopedProcessLocale;

/** What a load of the shipped description gives, per declared parameter, in a comparable form. */
struct DescriptionReading
{
    int mStatus = 0;
    std::vector<std::string> mNames;
    std::vector<float> mNumbers;     ///< defaults, reset values and mapped values of every parameter
    std::vector<std::string> mTexts; ///< the value texts of a few positions of every parameter
};

class ShippedDescription : public Testing::ShippedDescriptionTest
{
public:
    DescriptionReading Read()
    {
        DescriptionReading reading;
        reading.mStatus = LoadShippedDescription();
        if (reading.mStatus != MultiThreadLoader::kLoaded)
            return reading;
        const ParameterDescriptors& set = Descriptors();
        const auto add = [&reading](const ParamDescriptor& d)
        {
            reading.mNames.push_back(d.mName);
            if (d.mDefaultValue.IsData())
                return;
            reading.mNumbers.push_back(d.mDefaultValue.GetFloat());
            reading.mNumbers.push_back(d.mResetValue);
            for (const float position : { 0.0f, 0.3f, 0.5f, 0.7f, 1.0f })
            {
                reading.mNumbers.push_back(d.mMapping.ToDisplayValue(position));
                reading.mTexts.push_back(IMidiControllerParamListener::GetValueText(d, ParamValue(position), true));
            }
        };
        for (uint32_t i = 0; i < set.GetVstParamCount(); ++i)
            add(set.GetVstParamDescriptors()[i]);
        for (uint32_t i = 0; i < set.GetInternalParamCount(); ++i)
            add(set.GetInternalParamDescriptors()[i]);
        return reading;
    }
};

class LocaleNumbersTest : public Halvorn::Testing::ProcessLocaleTest
{
};

TEST_P(LocaleNumbersTest, TheShippedDescriptionReadsAsInTheCLocale)
{
    // Its mapping tables, defaults and mapped ranges are written with decimal points.
    DescriptionReading local;
    {
        ShippedDescription description;
        local = description.Read();
        ASSERT_EQ(local.mStatus, MultiThreadLoader::kLoaded) << description.ParseError();
    }
    DescriptionReading reference;
    {
        ScopedProcessLocale c("C");
        ShippedDescription description;
        reference = description.Read();
        ASSERT_EQ(reference.mStatus, MultiThreadLoader::kLoaded) << description.ParseError();
    }
    ASSERT_GT(local.mNames.size(), 1000u);
    EXPECT_EQ(local.mNames, reference.mNames);
    EXPECT_EQ(local.mNumbers, reference.mNumbers);
    EXPECT_EQ(local.mTexts, reference.mTexts);
}

TEST_P(LocaleNumbersTest, ValueTextsAndHostTextsKeepThePoint)
{
    EXPECT_EQ(FormatFloatAutoPrecision(-1, 0.5f), "0.500");
    EXPECT_EQ(FormatFloatAutoPrecision(-1, -1234.5f), "-1235");
    EXPECT_EQ(FormatFloatAutoPrecision(2, 1.0f), "1.00");

    ParamDescriptor descriptor;
    descriptor.mMapping = MappingTools::PotardMappingUtils::CreateMapping("linear", -1, 0.0f, 200.0f);
    VstParam param(1, descriptor, nullptr);
    const std::pair<double, const char*> texts[] = { { 12.345, "12.3" }, { 1.2345, "1.23" }, { 0.12345, "0.123" } };
    for (const auto& [plain, expected] : texts)
    {
        Steinberg::Vst::String128 text;
        param.toString(plain / 200.0, text);
        EXPECT_EQ(Utf16Text::ToUtf8(text), expected);
    }
    // What a user types reads with a point, and with a comma as before.
    const std::pair<const char*, double> typed[] = {
        { "50.5", 0.2525 }, { "50,5", 0.2525 }, { "about 25.5 Hz", 0.1275 }, { "1e2", 0.5 }
    };
    for (const auto& [text, normalized] : typed)
    {
        const std::u16string wide = Utf16Text::FromUtf8(text);
        double read = -1.0;
        ASSERT_TRUE(param.fromString(wide.c_str(), read)) << text;
        EXPECT_NEAR(read, normalized, 1e-6) << text;
    }
}

TEST_P(LocaleNumbersTest, PreferencesWriteTheGoldenFileAndReadItBack)
{
    const std::string resources = GetXdgDataHome() + "/Halvorn/LocalePreferences" + GetParam() + "/resources/";
    Preferences prefs;
    prefs.SetFolder(resources);
    prefs.SetParam("Volume", 0.75f);
    prefs.SetParam("Tiny", 0.0000001f);
    prefs.mGuiValues["Zoom"] = 1.25f;
    prefs.mGuiValues["Alpha"] = -2.0f;
    prefs.mGuiStrings["Skin"] = "Dark & \"Wide\" <Süß>";
    const std::vector<uint8_t> table = { 0, 1, 2, 250, 255 };
    prefs.SetDataParam("Table", table.data(), table.size());
    prefs.SetDataParam("Empty", nullptr, 0);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(
        Halvorn::Testing::ReadTextFile(prefs.GetFilePath()),
        Halvorn::Testing::ReadTextFile(std::string(FENMAR_WRAPPERLIB_TEST_DATA) + "/prefs/plugin.pref.golden.xml"));

    Preferences loaded;
    loaded.SetFolder(resources);
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.mParamValues,
              (std::vector<std::pair<std::string, float>> { { "Volume", 0.75f }, { "Tiny", 0.0f } }));
    float value = 0.0f;
    EXPECT_TRUE(loaded.GetGuiValue("Zoom", value));
    EXPECT_EQ(value, 1.25f);
    EXPECT_TRUE(loaded.GetGuiValue("Alpha", value));
    EXPECT_EQ(value, -2.0f);
}

INSTANTIATE_TEST_SUITE_P(CommaLocales, LocaleNumbersTest, ::testing::ValuesIn(Halvorn::Testing::kCommaDecimalLocales),
                         [](const ::testing::TestParamInfo<std::string>& info)
                         { return info.param.substr(0, info.param.find('.')); });

} // namespace
} // namespace Halvorn::WrapperLib
