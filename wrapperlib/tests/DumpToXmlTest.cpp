#include "Params/ParameterDescriptors.h"
#include "TestDescriptors.h"
#include "TestFolders.h"

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{
namespace
{

using Testing::AddNext;
using Testing::MakeDescriptor;

constexpr uint32_t kFenmar = 25;

/**
 * Host-visible: a renamed parameter, two ordinary ones, a MIDI CC helper (flags exactly 0x400, left
 * out), one with flags 0x401 (kept), a program change, and names with XML special characters.
 */
void FillDumpFixture(ParameterDescriptors& set)
{
    ParamDescriptor level = MakeDescriptor("Op 1 Level");
    level.mDisplayName = "Op 1 Output Level";
    AddNext(set, level);
    AddNext(set, MakeDescriptor("Algorithm"));
    ParamDescriptor helper = MakeDescriptor("MIDI CC helper 0 [0]");
    helper.mVstFlags = VstFlags::kMidiCCHelper;
    AddNext(set, helper);
    ParamDescriptor helperLike = MakeDescriptor("Helper Like");
    helperLike.mVstFlags = VstFlags::kMidiCCHelper | VstFlags::kCanAutomate;
    AddNext(set, helperLike);
    ParamDescriptor program = MakeDescriptor("VST_ProgramChange_0");
    program.mVstFlags = VstFlags::kIsProgramChange;
    AddNext(set, program);
    ParamDescriptor special = MakeDescriptor("Rock & Roll <1>");
    special.mDisplayName = "\"Loud\" 'n' clear";
    AddNext(set, special);

    AddNext(set, MakeDescriptor("Algorithm Matrix"), true);
    // Internal parameters are all listed, whatever their flags.
    ParamDescriptor internalHelper = MakeDescriptor("MIDI CC helper 1 [0]");
    internalHelper.mDisplayName.clear();
    internalHelper.mVstFlags = VstFlags::kMidiCCHelper;
    AddNext(set, internalHelper, true);
}

class DumpToXmlTest : public testing::Test
{
protected:
    Testing::FreshDescriptorRegistry mFreshRegistry;
    std::string mFolder = Halvorn::Testing::MakeTempFolder("dump");
};

TEST_F(DumpToXmlTest, MatchesTheGoldenFileByteForByte)
{
    FillDumpFixture(*InstrumentParamDescArray::EnsureInstrument(kFenmar));
    const std::string path = mFolder + "/Fenmar V.dump.xml";
    ASSERT_TRUE(ParameterDescriptors::DumpToXml(path, kFenmar));
    const std::string golden = Halvorn::Testing::ReadTextFile(FENMAR_WRAPPERLIB_TEST_DATA "/ParamDump.golden.xml");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(Halvorn::Testing::ReadTextFile(path), golden);

    // Escaped names give a well-formed document that reads back to the original names.
    std::string text = Halvorn::Testing::ReadTextFile(path);
    rapidxml::xml_document<> document;
    ASSERT_NO_THROW(document.parse<0>(text.data()));
    const auto* vst = document.first_node("rootnode")->first_node("vst");
    std::vector<std::string> names;
    for (auto* param = vst->first_node("param"); param != nullptr; param = param->next_sibling("param"))
        names.push_back(param->first_attribute("name")->value());
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[4], "Rock & Roll <1>");
    EXPECT_STREQ(vst->last_node("param")->first_attribute("display_name")->value(), "\"Loud\" 'n' clear");
}

TEST_F(DumpToXmlTest, AnEmptySetAndTheFailures)
{
    InstrumentParamDescArray::EnsureInstrument(kFenmar);
    const std::string path = mFolder + "/empty.xml";
    ASSERT_TRUE(ParameterDescriptors::DumpToXml(path, kFenmar));
    EXPECT_EQ(Halvorn::Testing::ReadTextFile(path),
              "<rootnode>\n<vst>\n</vst>\n<internal>\n</internal>\n</rootnode>\n\n");

    EXPECT_FALSE(ParameterDescriptors::DumpToXml(mFolder + "/missing/folder/x.xml", kFenmar));
    EXPECT_THROW(ParameterDescriptors::DumpToXml(mFolder + "/other.xml", 30), std::out_of_range);
}

} // namespace
} // namespace Halvorn::WrapperLib
