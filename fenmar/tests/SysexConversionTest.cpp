// The conversion of classic voices into the instrument's parameter and data values, checked
// against values computed here from the generator's fields and against the shipped description.

#include "SysexBankGenerator.h"

#include "TestFolders.h"
#include "preset/FenmarPresetConvertor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace Halvorn::Fenmar
{
namespace
{
using namespace Testing;
using ParamList = Ostrand::FenmarPresetConvertor::ParamList;

/** The voice-dependent values of a voice, from its fields (true quotients, rounded once). */
std::map<std::string, float> ExpectedVoiceValues(const ClassicVoice& v)
{
    std::map<std::string, float> values;
    auto ratio = [](double value, double divisor) { return float(value / divisor); };
    values["Algorithm"] = ratio(v.mAlgorithm & 31, 31);
    values["Feedback"] = ratio(v.mFeedback, 7);
    for (int n = 1; n <= 6; ++n)
    {
        const ClassicOperator& op = v.mOperators[size_t(n - 1)];
        const std::string p = "Op " + std::to_string(n);
        const double fine = std::min<int>(op.mFine, 99);
        values[p + " Osc Mode"] = float(op.mOscMode);
        values[p + " Osc Retrig"] = float(v.mOscKeySync);
        values[p + " Freq Coarse"] = ratio(op.mCoarse + 1, 65);
        values[p + " Freq Fine"] = ratio(fine, 100);
        const double hertz = std::pow(10.0, (op.mCoarse & 3) + fine / 100.0);
        values[p + " Freq Fixed"] = float(std::cbrt((hertz - 0.37) / 19999.63));
        values[p + " Detune"] = ratio(std::min<int>(op.mDetune, 14) + 8, 30);
        for (int k = 1; k <= 4; ++k)
        {
            values[p + " EG Rate " + std::to_string(k)] = ratio(op.mRates[size_t(k - 1)], 99);
            values[p + " EG Level " + std::to_string(k)] = ratio(op.mLevels[size_t(k - 1)], 99);
        }
        values[p + " Level Scale Break Point"] = ratio(op.mBreakPoint, 99);
        values[p + " Level Scale Depth L"] = ratio(op.mLeftDepth, 99);
        values[p + " Level Scale Depth R"] = ratio(op.mRightDepth, 99);
        values[p + " Level Scale Curve L"] = ratio(op.mLeftCurve, 3);
        values[p + " Level Scale Curve R"] = ratio(op.mRightCurve, 3);
        values[p + " Key Rate Scale"] = ratio(op.mRateScaling, 7);
        values[p + " Output Level"] = ratio(op.mOutputLevel, 99);
        values[p + " Velocity Sens"] = ratio(op.mVelocitySens, 7);
        values[p + " Amp Mod Sens"] = ratio(op.mAmpModSens, 3);
        values[p + " Filter On/Off"] = 0.0f;
    }
    for (int k = 1; k <= 4; ++k)
    {
        values["Pitch EG Rate " + std::to_string(k)] = ratio(v.mPitchRates[size_t(k - 1)], 99);
        values["Pitch EG Level " + std::to_string(k)] = ratio(v.mPitchLevels[size_t(k - 1)], 99);
    }
    values["LFO 1 Wave"] = ratio(v.mLfoWave, 5);
    values["LFO 1 Rate"] = ratio(v.mLfoSpeed, 99);
    values["LFO 1 Delay"] = ratio(v.mLfoDelay, 99);
    values["LFO 1 PMD"] = ratio(v.mLfoPitchDepth, 99);
    values["LFO 1 AMD"] = ratio(v.mLfoAmpDepth, 99);
    values["LFO 1 Retrig"] = float(v.mLfoKeySync);
    values["Pitch Mod Sens"] = ratio(v.mPitchModSens, 7);
    values["Key Transpose"] = ratio(v.mTranspose, 48);
    return values;
}

std::optional<float> Find(const ParamList& params, const std::string& name)
{
    for (const auto& [key, value] : params)
        if (key == name)
            return value;
    return std::nullopt;
}

size_t IndexOf(const ParamList& params, const std::string& name)
{
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].first == name)
            return i;
    return params.size();
}

/** Puts `voice` packed at `index` of the converter's buffer. */
void Place(Ostrand::FenmarPresetConvertor& convertor, uint32_t index, const ClassicVoice& voice)
{
    const Bytes packed = PackVoice(voice);
    std::memcpy(convertor.GetVoiceBuffer().data() + 128 * size_t(index), packed.data(), packed.size());
}

TEST(SysexConversionTest, AGeneratedBankConvertsEveryVoiceFieldToItsValue)
{
    const std::vector<ClassicVoice> voices = RandomVoices(2024);
    const std::string path = Halvorn::Testing::MakeTempFolder("conversion") + "/bank.syx";
    WriteBinaryFile(path, BankMessage(voices));
    Ostrand::FenmarPresetConvertor convertor;
    ASSERT_TRUE(convertor.Load(path));
    ASSERT_EQ(convertor.GetNbPresets(), 32u);

    for (uint32_t i = 0; i < 32; ++i)
    {
        const ParamList params = convertor.Convert(i);
        ASSERT_EQ(params.size(), 510u) << "voice " << i;
        std::set<std::string> names;
        for (const auto& [name, value] : params)
        {
            EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
            EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << name << " = " << value;
        }
        for (const auto& [name, expected] : ExpectedVoiceValues(voices[i]))
        {
            const std::optional<float> value = Find(params, name);
            ASSERT_TRUE(value.has_value()) << name;
            EXPECT_FLOAT_EQ(*value, expected) << "voice " << i << ": " << name;
        }
        EXPECT_EQ(convertor.ConvertData(i).size(), 11u) << "voice " << i;
    }
}

TEST(SysexConversionTest, ValuesComeInTheirGroupsAndFixedValuesAreTheSameForEveryVoice)
{
    Ostrand::FenmarPresetConvertor convertor;
    const std::vector<ClassicVoice> voices = RandomVoices(77, 2);
    Place(convertor, 0, voices[0]);
    Place(convertor, 1, voices[1]);
    const ParamList first = convertor.Convert(0);
    const ParamList second = convertor.Convert(1);

    // Where each group begins, and the last pair.
    const std::pair<const char*, size_t> positions[] = {
        { "Algorithm", 0 },
        { "Feedback", 1 },
        { "Op 1 Mute", 2 },
        { "Op 2 Mute", 36 },
        { "Pitch EG Mode", 206 },
        { "Master Tuning", 227 },
        { "Op 1 MS Last Active Pt", 241 },
        { "Mod 1 EG Mode", 385 },
        { "Pitch MS Last Active Pt", 451 },
        { "Seq On/Off", 476 },
        { "Mod Matrix Amount 160", 509 },
    };
    for (const auto& [name, index] : positions)
        EXPECT_EQ(IndexOf(first, name), index) << name;

    const std::pair<const char*, float> fixed[] = {
        { "Op 4 Mute", 1.0f },
        { "Op 4 Osc On/Off", 1.0f },
        { "Op 3 Rate Multiply", 0.5f },
        { "Op 6 Carrier Pan", 0.5f },
        { "Op 5 Pitch EG On/Off", 1.0f },
        { "Pitch Rate Multiply", 0.5f },
        { "Pitch EG", 1.0f },
        { "Master Tuning", 0.503937f },
        { "Pitch Bend Range", 1.0f / 12.0f },
        { "Polyphony", 8.0f / 9.0f },
        { "Op 3 MS Rate 2", 0.006233558f },
        { "Op 6 MS Sync Rate 2", 0.124352f },
        { "Op 2 DADSR Decay", 0.033471074f },
        { "Mod 2 EG Rate 3", 1.0f },
        { "Mod 1 MS Rate 3", 0.00094594597f },
        { "Mod 2 MS Sync Level 1", 0.5f },
        { "Mod 2 DADSR Release", 0.001578385f },
        { "Pitch MSEG Bipolar On/Off", 1.0f },
        { "Pitch MS Sync Rate 2", 0.07019582f },
        { "Pitch DADSR Sustain", 0.0f },
        { "Seq Resolution", 0.032966126f },
        { "Arp Ratio", 2.0f / 3.0f },
        { "Mod Matrix Source 7", 9.0f / 29.0f },
        { "Mod Matrix Destination 22", 151.0f / 153.0f },
        { "Mod Matrix Amount 55", 0.8005f },
        { "Mod Matrix Amount 131", 0.95f },
    };
    for (const auto& [name, value] : fixed)
    {
        ASSERT_TRUE(Find(first, name).has_value()) << name;
        EXPECT_FLOAT_EQ(*Find(first, name), value) << name;
    }
    // Outside the voice-dependent names, both voices get the same values.
    const auto dependent = ExpectedVoiceValues(voices[0]);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
    {
        ASSERT_EQ(first[i].first, second[i].first);
        if (dependent.count(first[i].first) == 0)
        {
            EXPECT_EQ(first[i].second, second[i].second) << first[i].first;
        }
    }
    // A second call replaces the list rather than extending it.
    EXPECT_EQ(convertor.Convert(0), first);
}

TEST(SysexConversionTest, OutOfRangeFieldsAreFoldedIntoRange)
{
    struct Case
    {
        const char* mLabel;
        std::function<void(ClassicVoice&)> mSet;
        const char* mName;
        float mValue;
    };
    ClassicOperator& (*op)(ClassicVoice&, int) = [](ClassicVoice& v, int n) -> ClassicOperator&
    { return v.mOperators[size_t(n - 1)]; };
    const Case cases[] = {
        { "algorithm 31", [](ClassicVoice& v) { v.mAlgorithm = 31; }, "Algorithm", 1.0f },
        { "algorithm byte 3F", [](ClassicVoice& v) { v.mAlgorithm = 0x3F; }, "Algorithm", 1.0f },
        { "algorithm byte 20", [](ClassicVoice& v) { v.mAlgorithm = 0x20; }, "Algorithm", 0.0f },
        { "feedback 7", [](ClassicVoice& v) { v.mFeedback = 7; }, "Feedback", 1.0f },
        { "key sync on", [](ClassicVoice& v) { v.mOscKeySync = 1; }, "Op 4 Osc Retrig", 1.0f },
        { "key sync off", [](ClassicVoice& v) { v.mOscKeySync = 0; }, "Op 6 Osc Retrig", 0.0f },
        { "rate 127", [op](ClassicVoice& v) { op(v, 2).mRates[0] = 127; }, "Op 2 EG Rate 1", 1.0f },
        { "rate 99", [op](ClassicVoice& v) { op(v, 2).mRates[0] = 99; }, "Op 2 EG Rate 1", 1.0f },
        { "level 100", [op](ClassicVoice& v) { op(v, 5).mLevels[3] = 100; }, "Op 5 EG Level 4", 1.0f },
        { "output 120", [op](ClassicVoice& v) { op(v, 1).mOutputLevel = 120; }, "Op 1 Output Level", 1.0f },
        { "pitch level 127", [](ClassicVoice& v) { v.mPitchLevels[2] = 127; }, "Pitch EG Level 3", 1.0f },
        { "LFO speed 110", [](ClassicVoice& v) { v.mLfoSpeed = 110; }, "LFO 1 Rate", 1.0f },
        { "coarse 0", [op](ClassicVoice& v) { op(v, 3).mCoarse = 0; }, "Op 3 Freq Coarse", 1.0f / 65.0f },
        { "coarse 31", [op](ClassicVoice& v) { op(v, 3).mCoarse = 31; }, "Op 3 Freq Coarse", 32.0f / 65.0f },
        { "fine 127", [op](ClassicVoice& v) { op(v, 3).mFine = 127; }, "Op 3 Freq Fine", 0.99f },
        { "1 Hz", [op](ClassicVoice& v) { op(v, 4).mCoarse = 0, op(v, 4).mFine = 0; }, "Op 4 Freq Fixed", 0.031582f },
        { "9772 Hz", [op](ClassicVoice& v) { op(v, 4).mCoarse = 3, op(v, 4).mFine = 99; }, "Op 4 Freq Fixed",
          0.787627f },
        { "coarse 7 fixes as 3", [op](ClassicVoice& v) { op(v, 4).mCoarse = 7, op(v, 4).mFine = 99; },
          "Op 4 Freq Fixed", 0.787627f },
        { "detune 7", [op](ClassicVoice& v) { op(v, 6).mDetune = 7; }, "Op 6 Detune", 0.5f },
        { "detune 14", [op](ClassicVoice& v) { op(v, 6).mDetune = 14; }, "Op 6 Detune", 22.0f / 30.0f },
        { "detune 15", [op](ClassicVoice& v) { op(v, 6).mDetune = 15; }, "Op 6 Detune", 22.0f / 30.0f },
        { "transpose 24", [](ClassicVoice& v) { v.mTranspose = 24; }, "Key Transpose", 0.5f },
        { "transpose 63", [](ClassicVoice& v) { v.mTranspose = 63; }, "Key Transpose", 1.0f },
        { "transpose 49", [](ClassicVoice& v) { v.mTranspose = 49; }, "Key Transpose", 1.0f },
        { "LFO wave 7", [](ClassicVoice& v) { v.mLfoWave = 7; }, "LFO 1 Wave", 1.0f },
        { "LFO wave 6", [](ClassicVoice& v) { v.mLfoWave = 6; }, "LFO 1 Wave", 1.0f },
        { "filter off on operator 1", [](ClassicVoice&) {}, "Op 1 Filter On/Off", 0.0f },
        { "filter off on operator 2", [](ClassicVoice&) {}, "Op 2 Filter On/Off", 0.0f },
    };
    Ostrand::FenmarPresetConvertor convertor;
    for (const Case& c : cases)
    {
        ClassicVoice voice = RandomVoices(5, 1)[0];
        c.mSet(voice);
        Place(convertor, 200, voice);
        const ParamList& params = convertor.Convert(200);
        ASSERT_EQ(params.size(), 510u) << c.mLabel;
        const std::optional<float> value = Find(params, c.mName);
        ASSERT_TRUE(value.has_value()) << c.mLabel;
        EXPECT_NEAR(*value, c.mValue, 1e-6) << c.mLabel;
    }
    // Exact where the quotient is exact.
    ClassicVoice centred = RandomVoices(6, 1)[0];
    centred.mOperators[0].mDetune = 7;
    centred.mTranspose = 24;
    Place(convertor, 0, centred);
    EXPECT_EQ(*Find(convertor.Convert(0), "Op 1 Detune"), 0.5f);
    EXPECT_EQ(*Find(convertor.Convert(0), "Key Transpose"), 0.5f);
}

/** The operator sets of an algorithm row: carriers, then the modulators of operators 1 to 6. */
std::array<std::string, 7> DecodeMatrix(const std::string& bytes)
{
    uint64_t bits = 0;
    for (size_t i = 0; i < 6; ++i)
        bits |= uint64_t(uint8_t(bytes[i])) << (8 * i);
    std::array<std::string, 7> sets;
    for (size_t field = 0; field < 7; ++field)
    {
        for (int op = 1; op <= 6; ++op)
            if ((bits >> (6 * field + size_t(op - 1))) & 1)
                sets[field] += char('0' + op);
        if (sets[field].empty())
            sets[field] = "-";
    }
    EXPECT_EQ(bits >> 42, 0u) << "field 7 is empty";
    return sets;
}

TEST(SysexConversionTest, DataValuesCarryMacroNamesTheAlgorithmMatrixAndTheFlatLevelScaling)
{
    // Carriers and modulator sets of each classic algorithm.
    const std::array<std::array<const char*, 7>, 32> algorithms { {
        { "13", "2", "-", "4", "5", "6", "6" },    { "13", "2", "2", "4", "5", "6", "-" },
        { "14", "2", "3", "-", "5", "6", "6" },    { "14", "2", "3", "-", "5", "6", "4" },
        { "135", "2", "-", "4", "-", "6", "6" },   { "135", "2", "-", "4", "-", "6", "5" },
        { "13", "2", "-", "45", "-", "6", "6" },   { "13", "2", "-", "45", "4", "6", "-" },
        { "13", "2", "2", "45", "-", "6", "-" },   { "14", "2", "3", "3", "56", "-", "-" },
        { "14", "2", "3", "-", "56", "-", "6" },   { "13", "2", "2", "456", "-", "-", "-" },
        { "13", "2", "-", "456", "-", "-", "6" },  { "13", "2", "-", "4", "56", "-", "6" },
        { "13", "2", "2", "4", "56", "-", "-" },   { "1", "235", "-", "4", "-", "6", "6" },
        { "1", "235", "2", "4", "-", "6", "-" },   { "1", "234", "-", "3", "5", "6", "-" },
        { "145", "2", "3", "-", "6", "6", "6" },   { "124", "3", "3", "3", "56", "-", "-" },
        { "1245", "3", "3", "3", "6", "6", "-" },  { "1345", "2", "-", "6", "6", "6", "6" },
        { "1245", "-", "3", "-", "6", "6", "6" },  { "12345", "-", "-", "6", "6", "6", "6" },
        { "12345", "-", "-", "-", "6", "6", "6" }, { "124", "-", "3", "-", "56", "-", "6" },
        { "124", "-", "3", "3", "56", "-", "-" },  { "136", "2", "-", "4", "5", "5", "-" },
        { "1235", "-", "-", "4", "-", "6", "6" },  { "1236", "-", "-", "4", "5", "5", "-" },
        { "12345", "-", "-", "-", "-", "6", "6" }, { "123456", "-", "-", "-", "-", "-", "6" },
    } };
    Ostrand::FenmarPresetConvertor convertor;
    const std::string levelScaling(convertor.GetLevelScalingTemplate().begin(),
                                   convertor.GetLevelScalingTemplate().end());
    const char* macros[] = { "Cutoff", "Mod Level", "Carr Env RM", "Mods Env RM" };
    for (uint8_t algorithm = 0; algorithm < 32; ++algorithm)
    {
        ClassicVoice voice = RandomVoices(algorithm, 1)[0];
        voice.mAlgorithm = algorithm;
        Place(convertor, 31, voice);
        const auto& data = convertor.ConvertData(31);
        ASSERT_EQ(data.size(), 11u);
        for (size_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ(data[k].first, "Macro " + std::to_string(k + 1) + " Name");
            std::string padded = macros[k];
            padded.resize(20, '\0');
            EXPECT_EQ(data[k].second, padded);
        }
        ASSERT_EQ(data[4].first, "Algorithm Matrix");
        ASSERT_EQ(data[4].second.size(), 6u);
        const auto sets = DecodeMatrix(data[4].second);
        for (size_t field = 0; field < 7; ++field)
            EXPECT_EQ(sets[field], algorithms[algorithm][field])
                << "algorithm " << int(algorithm) + 1 << " set " << field;
        for (int n = 1; n <= 6; ++n)
        {
            EXPECT_EQ(data[size_t(4 + n)].first, "Op " + std::to_string(n) + " Level Scaling Data");
            EXPECT_EQ(data[size_t(4 + n)].second, levelScaling);
        }
    }
    ClassicVoice last = RandomVoices(9, 1)[0];
    last.mAlgorithm = 31;
    Place(convertor, 0, last);
    EXPECT_EQ(convertor.ConvertData(0)[4].second, std::string("\x3F\x00\x00\x00\x00\x02", 6));
}

/** Parameter names of the shipped description, with the data size of data parameters (0 for floats). */
std::map<std::string, int> DescriptionParameters()
{
    std::ifstream in(FENMAR_DESCRIPTION_FILE);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    std::map<std::string, int> parameters;
    const std::regex param(R"re(<param\s+name="([^"]*)"([^>]*)>)re");
    const std::regex size(R"re(datasize="(\d+)")re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), param); it != std::sregex_iterator(); ++it)
    {
        std::smatch match;
        const std::string attributes = (*it)[2];
        parameters[(*it)[1]] = std::regex_search(attributes, match, size) ? std::stoi(match[1]) : 0;
    }
    return parameters;
}

TEST(SysexConversionTest, EveryConvertedNameIsADescribedParameterOfTheRightKind)
{
    const std::map<std::string, int> described = DescriptionParameters();
    ASSERT_GT(described.size(), 1000u) << FENMAR_DESCRIPTION_FILE;
    Ostrand::FenmarPresetConvertor convertor;
    Place(convertor, 0, RandomVoices(99, 1)[0]);
    for (const auto& [name, value] : convertor.Convert(0))
    {
        const auto found = described.find(name);
        ASSERT_NE(found, described.end()) << "not described: " << name;
        EXPECT_EQ(found->second, 0) << "a data parameter converted as a float: " << name;
    }
    for (const auto& [name, value] : convertor.ConvertData(0))
    {
        const auto found = described.find(name);
        ASSERT_NE(found, described.end()) << "not described: " << name;
        EXPECT_EQ(found->second, int(value.size())) << "data size of " << name;
    }
}

} // namespace
} // namespace Halvorn::Fenmar
