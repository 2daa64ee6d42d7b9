// The built bundle in a host whose process runs with a user locale that writes a decimal comma, as
// every Qt or GTK host does after setlocale(LC_ALL, ""): the host finds, creates and plays the
// instrument, shows value texts with a point, and saves states and presets byte for byte as a host
// in the "C" locale does. Each test sets the process locale in its fixture and restores it; ctest
// runs every test in a process of its own, so no locale reaches another test.
#include "IPresetFileCommands.h"
#include "ProcessLocale.h"
#include "TestFolders.h"
#include "Vst3TestHost.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace Halvorn::Testing
{
namespace
{

using Steinberg::kResultOk;
namespace Vst = Steinberg::Vst;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kA4 = 69;

/** A user locale of a host, and whether the host also makes it the C++ global locale. */
struct LocaleCase
{
    std::string mName;
    bool mAlsoCpp = false;
};

void PrintTo(const LocaleCase& locale, std::ostream* out)
{
    *out << locale.mName << (locale.mAlsoCpp ? " (C and C++)" : " (C)");
}

/** What one pass of a host over the instrument saw and saved. */
struct HostPass
{
    std::vector<HostedClassInfo> mClasses;
    double mPitch = 0.0; ///< the fundamental of a held A4
    /** Per parameter of the edit controller: its title, the text of a value and the value that text reads as. */
    std::vector<std::string> mTitles;
    std::vector<std::string> mTexts;
    std::vector<double> mTextValues;
    std::string mState;                 ///< the host's saved state with every parameter moved
    std::vector<float> mValues;         ///< the host values it was saved with
    std::vector<float> mRestoredValues; ///< the host values of a fresh instance given the state
    std::string mRestoredState;         ///< what that instance saves again
    std::string mPreset;                ///< the bytes of the preset file saved with the same sound
    std::vector<float> mPresetValues;   ///< the host values after a fresh instance loaded that file
};

/** The UTF-16 text of the host interface as UTF-8 (the instrument's texts are ASCII or Latin). */
std::string Utf8(const Vst::TChar* text)
{
    std::string result;
    for (; *text != 0; ++text)
    {
        const auto c = static_cast<char16_t>(*text);
        if (c < 0x80)
            result += static_cast<char>(c);
        else if (c < 0x800)
        {
            result += static_cast<char>(0xC0 | (c >> 6));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            result += static_cast<char>(0xE0 | (c >> 12));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return result;
}

/** A plug-in interface of the instance's component, released with the object. */
template <typename Interface>
class Query
{
public:
    explicit Query(Vst3TestHost::Instance& instance)
    {
        auto* component = static_cast<Vst::IComponent*>(instance.GetComponent());
        void* found = nullptr;
        if (component != nullptr && component->queryInterface(Interface::iid, &found) == kResultOk)
            mInterface = static_cast<Interface*>(found);
    }
    ~Query()
    {
        if (mInterface != nullptr)
            mInterface->release();
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    Interface* operator->() const { return mInterface; }
    explicit operator bool() const { return mInterface != nullptr; }

private:
    Interface* mInterface = nullptr;
};

std::unique_ptr<Vst3TestHost::Instance> PreparedInstrument(Vst3TestHost& host)
{
    std::string error;
    std::unique_ptr<Vst3TestHost::Instance> instance = host.Create(FENMAR_VST3_BUNDLE, "Fenmar V", error);
    EXPECT_NE(instance, nullptr) << error;
    if (instance == nullptr)
        return instance;
    instance->Prepare(kRate, kBlock);
    // Digital silence between notes: the output stage's faint analogue noise is switched off.
    EXPECT_TRUE(instance->SetParameter("DAC Resolution", 1.0f));
    instance->Render(kBlock);
    return instance;
}

/** The fundamental of A4 held 0.6 s, measured over its steady second half. */
double PlayA4(Vst3TestHost::Instance& instance)
{
    instance.NoteOn(kA4, 0.8f, 0);
    std::vector<float> left;
    while (left.size() < static_cast<size_t>(kRate * 0.6))
    {
        const std::vector<std::vector<float>> out = instance.Render(kBlock);
        left.insert(left.end(), out[0].begin(), out[0].end());
    }
    instance.NoteOff(kA4, 0);
    for (int block = 0; block < 200; ++block)
        instance.Render(kBlock);
    const std::vector<float> steady(left.begin() + static_cast<std::ptrdiff_t>(kRate * 0.3), left.end());
    return Fundamental(steady, kRate);
}

/**
 * Each parameter's text for a value of a seeded sequence (the edit controller's
 * getParamStringByValue, which JUCE's getText calls) and the value that text reads back as.
 */
void ReadValueTexts(Vst3TestHost::Instance& instance, HostPass& pass)
{
    Query<Vst::IEditController> controller(instance);
    ASSERT_TRUE(controller);
    std::mt19937 random(17u);
    std::uniform_real_distribution<double> anyValue(0.0, 1.0);
    for (Steinberg::int32 index = 0; index < controller->getParameterCount(); ++index)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ(controller->getParameterInfo(index, info), kResultOk);
        Vst::String128 text {};
        const double value = anyValue(random);
        if (controller->getParamStringByValue(info.id, value, text) != kResultOk)
            continue;
        Vst::ParamValue back = -1.0;
        if (controller->getParamValueByString(info.id, text, back) != kResultOk)
            back = -1.0;
        pass.mTitles.push_back(Utf8(info.title));
        pass.mTexts.push_back(Utf8(text));
        pass.mTextValues.push_back(back);
    }
}

std::vector<float> HostValues(const Vst3TestHost::Instance& instance, const std::vector<int>& indices)
{
    std::vector<float> values;
    for (const int index : indices)
        values.push_back(instance.GetParameterAt(index));
    return values;
}

/** Equal within what a saved value keeps (8 significant digits: a few ulps of a float). */
bool NearlyEqual(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > 1e-6f)
            return false;
    return true;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/**
 * One pass of the host's main path in the process's current locale: list the bundle, create and
 * initialise the instrument, play A4, read value texts, save a state with every parameter moved
 * and restore it into a fresh instance, save that sound as a preset file and load it into another.
 * A fresh host each time: the bundle is loaded in the locale in force.
 */
HostPass RunHostPass(const std::string& folder)
{
    HostPass pass;
    Vst3TestHost host;
    pass.mClasses = host.ListClasses(FENMAR_VST3_BUNDLE);
    if (pass.mClasses.empty())
        return pass;

    std::unique_ptr<Vst3TestHost::Instance> original = PreparedInstrument(host);
    if (original == nullptr)
        return pass;
    pass.mPitch = PlayA4(*original);
    ReadValueTexts(*original, pass);

    const std::vector<int> indices = original->GetAutomatableParameterIndices();
    std::mt19937 random(31u);
    std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);
    for (const int index : indices)
        original->SetParameterAt(index, anyValue(random));
    // "Algorithm" on one of its items (a value between items is moved to the nearest by a read).
    EXPECT_TRUE(original->SetParameter("Algorithm", 7.0f / 31.0f));
    original->Render(kBlock);
    pass.mState = original->GetStateInformation();
    pass.mValues = HostValues(*original, indices);

    {
        std::unique_ptr<Vst3TestHost::Instance> fresh = PreparedInstrument(host);
        if (fresh == nullptr)
            return pass;
        fresh->SetStateInformation(pass.mState);
        pass.mRestoredValues = HostValues(*fresh, indices);
        pass.mRestoredState = fresh->GetStateInformation();
    }

    const std::string path = folder + "/Locale Bank/Moved Sound";
    {
        Query<WrapperLib::IPresetFileCommands> commands(*original);
        EXPECT_TRUE(commands);
        if (!commands || commands->savePresetFile(path.c_str()) != kResultOk)
        {
            ADD_FAILURE() << "the preset file was not saved";
            return pass;
        }
    }
    pass.mPreset = ReadBytes(path);
    original.reset();

    std::unique_ptr<Vst3TestHost::Instance> loading = PreparedInstrument(host);
    if (loading == nullptr)
        return pass;
    Query<WrapperLib::IPresetFileCommands> commands(*loading);
    EXPECT_TRUE(commands);
    if (!commands || commands->loadPresetFile(path.c_str()) != kResultOk)
    {
        ADD_FAILURE() << "the preset file was not loaded";
        return pass;
    }
    // The host reads the values once the plug-in told it that they changed; bounded against a hang only.
    for (int i = 0; i < 2000 && !NearlyEqual(HostValues(*loading, indices), pass.mValues); ++i)
        loading->HandleMessages(5);
    pass.mPresetValues = HostValues(*loading, indices);
    return pass;
}

/** The fixture puts the process in the case's locale for the test and restores the previous one. */
class LocaleHostTest : public ::testing::TestWithParam<LocaleCase>
{
protected:
    void SetUp() override
    {
        mLocale.emplace(GetParam().mName, GetParam().mAlsoCpp);
        if (!mLocale->IsSet())
            GTEST_SKIP() << GetParam().mName << " is not installed (scripts/setup-deps.sh installs locales-all)";
        // The host's locale is really in force: the C library now writes and reads a comma.
        char text[16];
        std::snprintf(text, sizeof(text), "%.1f", 0.5);
        ASSERT_STREQ(text, "0,5");
        if (GetParam().mAlsoCpp)
        {
            std::ostringstream stream;
            stream << 0.5;
            ASSERT_EQ(stream.str(), "0,5");
        }
    }
    void TearDown() override { mLocale.reset(); }

private:
    std::optional<ScopedProcessLocale> mLocale;
};

TEST_P(LocaleHostTest, TheHostFindsPlaysAndSavesTheInstrumentAsInTheCLocale)
{
    const HostPass local = RunHostPass(MakeTempFolder("locale-host"));

    // Listed, created and initialised.
    ASSERT_EQ(local.mClasses.size(), 1u) << "the scan finds no class: the instrument failed to initialise";
    EXPECT_EQ(local.mClasses[0].mName, "Fenmar V");
    EXPECT_TRUE(local.mClasses[0].mIsInstrument);
    ASSERT_FALSE(local.mState.empty());

    // A4 in tune: the description's tables and mappings were read with their decimals.
    EXPECT_NEAR(local.mPitch, 440.0, 440.0 * 0.003);

    // Value texts carry a point, and every text reads back as the value it shows.
    ASSERT_EQ(local.mTexts.size(), local.mTextValues.size());
    size_t withPoint = 0;
    for (size_t i = 0; i < local.mTexts.size(); ++i)
    {
        withPoint += local.mTexts[i].find('.') != std::string::npos ? 1 : 0;
        EXPECT_GE(local.mTextValues[i], 0.0) << local.mTitles[i] << " does not read its own text " << local.mTexts[i];
    }
    EXPECT_GT(withPoint, 100u);

    // The state restores the values and saves again unchanged; a preset loads them back.
    ASSERT_EQ(local.mRestoredValues.size(), local.mValues.size());
    for (size_t i = 0; i < local.mValues.size(); ++i)
        EXPECT_FLOAT_EQ(local.mRestoredValues[i], local.mValues[i]) << "parameter " << i;
    EXPECT_TRUE(local.mRestoredState == local.mState) << "a restored state saves other bytes";
    ASSERT_FALSE(local.mPreset.empty());
    ASSERT_EQ(local.mPresetValues.size(), local.mValues.size());
    for (size_t i = 0; i < local.mValues.size(); ++i)
        EXPECT_FLOAT_EQ(local.mPresetValues[i], local.mValues[i]) << "parameter " << i;

    // The same pass in the "C" locale: the same texts, values, state and preset, byte for byte.
    HostPass reference;
    {
        ScopedProcessLocale c("C");
        ASSERT_TRUE(c.IsSet());
        reference = RunHostPass(MakeTempFolder("c-host"));
    }
    ASSERT_EQ(reference.mClasses.size(), 1u);
    EXPECT_EQ(local.mPitch, reference.mPitch);
    EXPECT_EQ(local.mTitles, reference.mTitles);
    EXPECT_EQ(local.mTexts, reference.mTexts);
    EXPECT_EQ(local.mTextValues, reference.mTextValues);
    EXPECT_EQ(local.mValues, reference.mValues);
    EXPECT_TRUE(local.mState == reference.mState) << "the state differs from the one saved in the C locale";
    EXPECT_EQ(local.mRestoredValues, reference.mRestoredValues);
    EXPECT_TRUE(local.mPreset == reference.mPreset) << "the preset differs from the one saved in the C locale";
    EXPECT_EQ(local.mPresetValues, reference.mPresetValues);
}

INSTANTIATE_TEST_SUITE_P(CommaLocales, LocaleHostTest,
                         ::testing::Values(LocaleCase { "de_DE.UTF-8", false }, LocaleCase { "fr_FR.UTF-8", false },
                                           LocaleCase { "de_DE.UTF-8", true }),
                         [](const ::testing::TestParamInfo<LocaleCase>& info)
                         {
                             const std::string& name = info.param.mName;
                             return name.substr(0, name.find('.')) + (info.param.mAlsoCpp ? "_AndCppGlobal" : "");
                         });

} // namespace
} // namespace Halvorn::Testing
