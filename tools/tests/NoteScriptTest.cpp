// The render tools' note and parameter arguments, read alike in the "C" locale and in the
// comma-decimal locales of users (the fixture sets the process locale and restores it).
#include "NoteScript.h"
#include "ProcessLocale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Halvorn::Tools
{
namespace
{

class NoteScriptTest : public Halvorn::Testing::ProcessLocaleTest
{
};

TEST_P(NoteScriptTest, NotesReadInTimeOrderAndMalformedListsAreRefused)
{
    std::vector<NoteEvent> events;
    ASSERT_TRUE(ParseNotes("64@0.4:0.75,60@0.1:0.4", events));
    ASSERT_EQ(events.size(), 4u);
    // Events at the same time keep the order of the list.
    const NoteEvent expected[] = {
        { 0.1, true, 60, 100 }, { 0.4, true, 64, 100 }, { 0.4, false, 60, 0 }, { 0.75, false, 64, 0 }
    };
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(events[i].seconds, expected[i].seconds) << i;
        EXPECT_EQ(events[i].on, expected[i].on) << i;
        EXPECT_EQ(events[i].note, expected[i].note) << i;
    }
    for (const char* bad : { "", "x", "60", "60@0.1", "60@0.1:", "60@0.1:0.4 ", "60 @0.1:0.4", "128@0:1", "-1@0:1",
                             "60@-0.1:1", "60@0.5:0.4", "60@nan:1", "60@0:inf", "60@0.1:0.4,", "60@0,1:0,4" })
    {
        std::vector<NoteEvent> none;
        EXPECT_FALSE(ParseNotes(bad, none)) << "'" << bad << "'";
    }
}

TEST_P(NoteScriptTest, SettingsReadTheirValueWithAPoint)
{
    std::string name;
    float value = -1.0f;
    ASSERT_TRUE(ParseSetting("Op 1 Freq Fine=0.8", name, value));
    EXPECT_EQ(name, "Op 1 Freq Fine");
    EXPECT_EQ(value, 0.8f);
    ASSERT_TRUE(ParseSetting("A=B=-1.5e-1", name, value)); // the last '=' separates
    EXPECT_EQ(name, "A=B");
    EXPECT_EQ(value, -0.15f);
    ASSERT_TRUE(ParseSetting("Level=1,5", name, value)); // a comma is never a decimal point
    EXPECT_EQ(value, 1.0f);
    EXPECT_FALSE(ParseSetting("Level", name, value));
    EXPECT_FALSE(ParseSetting("Level=", name, value));
    EXPECT_FALSE(ParseSetting("Level=loud", name, value));
}

INSTANTIATE_TEST_SUITE_P(Locales, NoteScriptTest,
                         ::testing::Values("C", Halvorn::Testing::kCommaDecimalLocales[0],
                                           Halvorn::Testing::kCommaDecimalLocales[1]),
                         [](const ::testing::TestParamInfo<std::string>& info)
                         { return info.param.substr(0, info.param.find('.')); });

} // namespace
} // namespace Halvorn::Tools
