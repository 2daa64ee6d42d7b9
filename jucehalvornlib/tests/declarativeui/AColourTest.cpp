#include "LookAndFeel/AColour.h"
#include "UtilsTestSupport.h"
#include "Utils/XMLConstants.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib;
using Halvorn::Testing::ErrorOf;
using Halvorn::Testing::TestShared;

namespace
{
class AColourTest : public testing::Test
{
protected:
    AColourTest()
    {
        XMLUtils::AddColorConstant(mShared, "ACCENT", 0xFF008FF7, false);
        XMLUtils::AddStringConstant(mShared, "HIGHLIGHT", "ACCENT", false);
    }

    uint32_t Parse(const std::string& text) { return AColour::ParseColour(mShared, text).getARGB(); }

    TestShared mShared;
};

struct ColourCase
{
    const char* mText;
    uint32_t mArgb;
};
} // namespace

TEST_F(AColourTest, ReadsHexadecimalNamesConstantsAlphaAndMixes)
{
    const juce::Colour red = juce::Colours::red;
    const juce::Colour blue = juce::Colours::blue;
    const ColourCase cases[] = {
        {"ff0000", 0xFFFF0000},
        {"#ff0000", 0xFFFF0000},
        {"0xFF0000", 0xFFFF0000},
        {"80ff0000", 0x80FF0000},
        {" Red ", red.getARGB()},
        {"RED", red.getARGB()},
        {"White", 0xFFFFFFFF},
        {"aliceblue", 0xFFF0F8FF},
        {"ACCENT", 0xFF008FF7},
        {"{ACCENT}", 0xFF008FF7},
        {"${ACCENT}", 0xFF008FF7},
        {"HIGHLIGHT", 0xFF008FF7},
        {"ACCENT/50", 0x80008FF7},
        {"ACCENT/150", 0xFF008FF7},
        {"ACCENT/-3", 0x00008FF7},
        {"ACCENT//50", 0x80008FF7},
        {"mix(red,blue,0.25)", red.interpolatedWith(blue, 0.25f).getARGB()},
        {"mix(red,blue,2)", blue.getARGB()},
        {"mix(red,blue,-1)", red.getARGB()},
        {"mix(mix(red,blue,1),white,0)", blue.getARGB()},
    };
    for (const ColourCase& test : cases)
        EXPECT_EQ(Parse(test.mText), test.mArgb) << test.mText;
}

TEST_F(AColourTest, MalformedTextsThrowTheirMessages)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "Attribute color empty"},
        {"#fff", "Attribute color malformed #fff"},
        {"#", "Attribute color malformed #"},
        {" #ff0000", "Attribute color malformed  #ff0000"},
        {"red/50", "red is not a valid color constant name."},
        {"ACCENT/50/20",
         "Attribute color malformed ACCENT/50/20. Expecting color formated as COLOR_NAME/alpha_value."},
        {"/50", "Attribute color malformed /50. Expecting color formated as COLOR_NAME/alpha_value."},
        {"mix(red,blue,50%)",
         "Attribute color malformed mix(red,blue,50%). Expecting color formated as mix(colorA,colorB,amountOfB)."},
        {"mix(red,blue, 0.5)",
         "Attribute color malformed mix(red,blue, 0.5). Expecting color formated as mix(colorA,colorB,amountOfB)."},
        {"remix-bg",
         "Attribute color malformed remix-bg. Expecting color formated as mix(colorA,colorB,amountOfB)."},
        // The greedy first group swallows the inner mix's commas, so a mix in the second argument is malformed.
        {"mix(red,mix(blue,white,0.5),0.5)",
         "Attribute color malformed red,mix(blue,white. Expecting color formated as mix(colorA,colorB,amountOfB)."},
    };
    for (const auto& test : cases)
        EXPECT_EQ(ErrorOf([&] { Parse(test.first); }), test.second) << test.first;

    EXPECT_THROW(Parse("ACCENT/abc"), std::invalid_argument) << "the percentage's own conversion error";
    EXPECT_EQ(ErrorOf([&] { AColour::GetColourFromAttribute(nullptr, mShared); }),
              "Attribute color empty - should be tested before calling function");
}

TEST_F(AColourTest, UnknownTextsAreReportedAfterConstantExpansion)
{
    XMLUtils::AddStringConstant(mShared, "BROKEN", "nocolour", false);
    EXPECT_EQ(ErrorOf([&] { Parse("BROKEN"); }), "Attribute color malformed nocolour");
    EXPECT_FALSE(AColour::ParseColourText("nocolour").has_value());
    EXPECT_FALSE(AColour::FindColourConstant(mShared, "red").has_value());
}
