// Every parameter the classic SysEx voice conversion writes into a preset exists in the shipped
// description with the kind, item count and data size its values need: 510 values and 11 data
// blocks. A list parameter must have an item at every value the conversion can write.

#include "DescriptionFileSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

/** What the conversion writes under one name: a value (0 items: continuous), or a data block. */
struct Written
{
    std::string mName;
    size_t mItems = 0;           // item count of a list parameter, 0 for a continuous one
    size_t mDataSize = 0;        // bytes of a data parameter, 0 for a value
    std::vector<double> mValues; // values the conversion can write (normalised)
};

/** k / d for every k of 0..d. */
std::vector<double> Steps(int d)
{
    std::vector<double> values;
    for (int k = 0; k <= d; ++k)
        values.push_back(double(k) / double(d));
    return values;
}

Written Value(std::string name, size_t items, std::vector<double> values)
{
    return { std::move(name), items, 0, std::move(values) };
}

/** The conversion's names in its own order, with what it writes. */
std::vector<Written> ConversionNames()
{
    const std::vector<double> q99 = Steps(99);
    const std::vector<double> switches = { 0.0, 1.0 };
    std::vector<Written> all;
    all.push_back(Value("Algorithm", 32, Steps(31)));
    all.push_back(Value("Feedback", 8, Steps(7)));
    for (int n = 1; n <= 6; ++n)
    {
        const std::string op = "Op " + std::to_string(n);
        std::vector<double> coarse;
        for (int c = 0; c <= 31; ++c)
            coarse.push_back(double(c + 1) / 65.0);
        std::vector<double> detune;
        for (int d = 0; d <= 14; ++d)
            detune.push_back(double(d + 8) / 30.0);
        all.push_back(Value(op + " Mute", 2, { 1.0 }));
        all.push_back(Value(op + " Osc On/Off", 2, { 1.0 }));
        all.push_back(Value(op + " Osc Wave", 25, { 0.0 }));
        all.push_back(Value(op + " Polarity", 2, { 0.0 }));
        all.push_back(Value(op + " Osc Mode", 2, switches));
        all.push_back(Value(op + " Osc Retrig", 2, switches));
        all.push_back(Value(op + " Freq Coarse", 66, coarse));
        all.push_back(Value(op + " Freq Fine", 0, { 0.0, 0.99 }));
        all.push_back(Value(op + " Freq Fixed", 0, { 0.031582, 0.787627 }));
        all.push_back(Value(op + " Detune", 31, detune));
        all.push_back(Value(op + " EG Mode", 3, { 0.0 }));
        for (int k = 1; k <= 4; ++k)
        {
            all.push_back(Value(op + " EG Rate " + std::to_string(k), 0, { 0.0, 1.0 }));
            all.push_back(Value(op + " EG Level " + std::to_string(k), 0, { 0.0, 1.0 }));
        }
        all.push_back(Value(op + " Level Scaling Mode", 2, { 0.0 }));
        all.push_back(Value(op + " Level Scale Break Point", 100, q99));
        all.push_back(Value(op + " Level Scale Depth L", 100, q99));
        all.push_back(Value(op + " Level Scale Depth R", 100, q99));
        all.push_back(Value(op + " Level Scale Curve L", 4, Steps(3)));
        all.push_back(Value(op + " Level Scale Curve R", 4, Steps(3)));
        all.push_back(Value(op + " Key Rate Scale", 8, Steps(7)));
        all.push_back(Value(op + " Rate Multiply", 0, { 0.5 }));
        all.push_back(Value(op + " Output Level", 100, q99));
        all.push_back(Value(op + " Velocity Sens", 8, Steps(7)));
        all.push_back(Value(op + " Amp Mod Sens", 4, Steps(3)));
        all.push_back(Value(op + " Filter On/Off", 2, { 0.0 }));
        all.push_back(Value(op + " Feedback", 0, { 0.0 }));
        all.push_back(Value(op + " Carrier Pan", 0, { 0.5 }));
        all.push_back(Value(op + " Pitch EG On/Off", 2, { 1.0 }));
    }
    all.push_back(Value("Pitch EG Mode", 3, { 0.0 }));
    for (int k = 1; k <= 4; ++k)
    {
        all.push_back(Value("Pitch EG Rate " + std::to_string(k), 0, { 0.0, 1.0 }));
        all.push_back(Value("Pitch EG Level " + std::to_string(k), 0, { 0.0, 1.0 }));
    }
    all.push_back(Value("Pitch Key Rate Scale", 8, { 0.0 }));
    all.push_back(Value("Pitch Rate Multiply", 0, { 0.5 }));
    all.push_back(Value("Pitch EG", 0, { 1.0 }));
    all.push_back(Value("LFO 1 Wave", 6, Steps(5)));
    for (const char* name : { "LFO 1 Rate", "LFO 1 Delay", "LFO 1 PMD", "LFO 1 AMD" })
        all.push_back(Value(name, 100, q99));
    all.push_back(Value("LFO 1 Retrig", 2, switches));
    all.push_back(Value("LFO 1 Sync", 2, { 0.0 }));
    all.push_back(Value("Pitch Mod Sens", 8, Steps(7)));
    all.push_back(Value("Key Transpose", 49, Steps(48)));

    all.push_back(Value("Master Tuning", 128, { 64.0 / 127.0 }));
    all.push_back(Value("Poly Mode", 2, { 1.0 }));
    all.push_back(Value("Pitch Bend Range", 25, { 1.0 / 12.0 }));
    for (const char* name : { "Pitch Bend Step" })
        all.push_back(Value(name, 25, { 0.0 }));
    for (const char* name : { "Porta On/Off", "Mono Porta Mode", "Poly Porta Mode", "Porta Gliss", "Arp On/Off",
                              "Velocity Range", "DAC Resolution" })
        all.push_back(Value(name, 2, { 0.0 }));
    all.push_back(Value("Porta Time", 100, { 0.0 }));
    all.push_back(Value("Unison Voices", 32, { 0.0 }));
    all.push_back(Value("Polyphony", 10, { 8.0 / 9.0 }));

    // The extra envelope kinds: fixed values, continuous except the point counts.
    const auto extraEnvelope = [&](const std::string& prefix)
    {
        for (const char* set : { " MS ", " MS Sync " })
        {
            all.push_back(Value(prefix + set + "Last Active Pt", 16, { 0.2 }));
            for (int k = 0; k <= 3; ++k)
            {
                all.push_back(Value(prefix + set + "Level " + std::to_string(k), 0, { 0.0, 0.5, 1.0 }));
                all.push_back(Value(prefix + set + "Rate " + std::to_string(k), 0, { 0.0, 0.124352 }));
            }
        }
        for (const char* stage : { "Attack", "Decay", "Delay", "Peak", "Release", "Sustain" })
            all.push_back(Value(prefix + " DADSR " + stage, 0, { 0.0, 0.033471074, 1.0 }));
    };
    for (int n = 1; n <= 6; ++n)
        extraEnvelope("Op " + std::to_string(n));
    for (int m = 1; m <= 2; ++m)
    {
        const std::string mod = "Mod " + std::to_string(m);
        all.push_back(Value(mod + " EG Mode", 3, { 1.0 }));
        for (int k = 1; k <= 4; ++k)
        {
            all.push_back(Value(mod + " EG Level " + std::to_string(k), 0, { 1.0 }));
            all.push_back(Value(mod + " EG Rate " + std::to_string(k), 0, { 1.0 }));
        }
        extraEnvelope(mod);
    }
    extraEnvelope("Pitch");
    all.push_back(Value("Pitch MSEG Bipolar On/Off", 2, { 1.0 }));

    all.push_back(Value("Seq On/Off", 2, { 1.0 }));
    all.push_back(Value("Seq Steps", 31, { 0.2 }));
    all.push_back(Value("Seq Tempo", 17, { 0.125 }));
    all.push_back(Value("Seq Sync", 2, { 1.0 }));
    all.push_back(Value("Seq Resolution", 0, { 0.032966126 }));
    all.push_back(Value("Arp Sync", 2, { 1.0 }));
    all.push_back(Value("Arp Rate", 0, { 1.0 }));
    all.push_back(Value("Arp Ratio", 10, { 2.0 / 3.0 }));
    for (int k : { 7, 8, 17, 18, 19, 20 })
        all.push_back(Value("Mod Matrix Source " + std::to_string(k), 30, Steps(29)));
    for (int k : { 7, 8, 17, 18, 19, 20, 21, 22, 23, 24 })
        all.push_back(Value("Mod Matrix Destination " + std::to_string(k), 154, Steps(153)));
    for (int k : { 55, 64, 129, 130, 131, 132, 133, 142, 151, 160 })
        all.push_back(Value("Mod Matrix Amount " + std::to_string(k), 0, { 0.0, 0.51, 0.8005, 0.95, 1.0 }));

    // The data blocks.
    for (int k = 1; k <= 4; ++k)
        all.push_back({ "Macro " + std::to_string(k) + " Name", 0, 20, {} });
    all.push_back({ "Algorithm Matrix", 0, 6, {} });
    for (int n = 1; n <= 6; ++n)
        all.push_back({ "Op " + std::to_string(n) + " Level Scaling Data", 0, 384, {} });
    return all;
}

class DescriptionSysexNamesTest : public testing::Test, public Testing::ShippedDescriptionTest
{
};

TEST_F(DescriptionSysexNamesTest, TheConversionListHas510ValuesAnd11DataBlocksEachOnce)
{
    const std::vector<Written> all = ConversionNames();
    std::set<std::string> names;
    size_t data = 0;
    for (const Written& w : all)
    {
        EXPECT_TRUE(names.insert(w.mName).second) << "twice: " << w.mName;
        data += w.mDataSize != 0 ? 1 : 0;
    }
    EXPECT_EQ(all.size() - data, 510u);
    EXPECT_EQ(data, 11u);
}

TEST_F(DescriptionSysexNamesTest, EveryNameExistsWithTheKindItemsAndSizeTheConversionNeeds)
{
    ASSERT_EQ(LoadShippedDescription(), MultiThreadLoader::kLoaded) << ParseError();
    const ParameterDescriptors& set = Descriptors();
    for (const Written& w : ConversionNames())
    {
        SCOPED_TRACE(w.mName);
        const std::optional<uint32_t> id = set.GetParamIdFromName(w.mName);
        ASSERT_TRUE(id.has_value()) << "missing";
        ASSERT_FALSE(IsReserved(set, *id));
        const ParamDescriptor& desc = set.GetDescriptor(*id);
        // A preset value is restored on load and saved again with the preset.
        EXPECT_TRUE(desc.HasFlags(ParamFlags::kSavedInPreset));
        EXPECT_FALSE(desc.HasFlags(ParamFlags::kIgnoreOnLoad));
        if (w.mDataSize != 0)
        {
            ASSERT_TRUE(desc.mDefaultValue.IsData());
            EXPECT_EQ(desc.mDefaultValue.GetSize(), w.mDataSize);
            continue;
        }
        ASSERT_FALSE(desc.mDefaultValue.IsData());
        EXPECT_EQ(desc.mIsList, w.mItems != 0);
        EXPECT_EQ(desc.GetItemCount(), w.mItems);
        for (const double value : w.mValues)
        {
            ASSERT_GE(value, 0.0);
            ASSERT_LE(value, 1.0);
            if (w.mItems == 0)
                continue;
            // Each value the conversion writes selects an item exactly, not a point between two.
            const double item = value * double(w.mItems - 1);
            EXPECT_NEAR(item, std::round(item), 1e-4) << value;
        }
    }
}

TEST_F(DescriptionSysexNamesTest, NamesWithoutAnEngineCounterpartStayInThePlugIn)
{
    ASSERT_EQ(LoadShippedDescription(), MultiThreadLoader::kLoaded) << ParseError();
    // The algorithm reaches the engine as its matrix; macro names are the plug-in's own; a
    // multi-segment envelope starts at point 0, so no time leads to it.
    std::vector<std::string> kept = { "Algorithm" };
    for (int k = 1; k <= 4; ++k)
        kept.push_back("Macro " + std::to_string(k) + " Name");
    for (const char* prefix : { "Op 1", "Op 2", "Op 3", "Op 4", "Op 5", "Op 6", "Pitch", "Mod 1", "Mod 2" })
    {
        kept.push_back(std::string(prefix) + " MS Rate 0");
        kept.push_back(std::string(prefix) + " MS Sync Rate 0");
    }
    for (const std::string& name : kept)
        EXPECT_FALSE(Param(name).IsTransmitted()) << name;
    EXPECT_EQ(Param("Algorithm Matrix").mProcessorParamName, "AlgMatrix");
    EXPECT_EQ(Param("Op 4 Level Scaling Data").mProcessorParamName, "Op4LevelScaleData");
    // Switches over an engine bypass are inverted: "On" sends the engine's 0.
    for (const char* name : { "Op 2 Osc On/Off", "Op 2 Pitch EG On/Off", "Seq On/Off" })
    {
        SCOPED_TRACE(name);
        const ParamDescriptor& desc = Param(name);
        ASSERT_EQ(desc.GetItemCount(), 2u);
        EXPECT_EQ(desc.mItemList->mTexts[1], "On");
        EXPECT_EQ(desc.mItemList->mValues[1], 0);
    }
}

} // namespace
} // namespace Halvorn::WrapperLib
