// How the VST2 side shows parameters: which are exported, their labels, texts and the version.
#include "Vst2ParamRules.h"

#include <gtest/gtest.h>

namespace Halvorn::WrapperLib::Vst2
{
namespace
{

using Steinberg::Vst::ParameterInfo;

TEST(Vst2ParamRules, ReadOnlyAndProgramChangeParametersAreNotExported)
{
    const struct
    {
        Steinberg::int32 flags;
        bool exported;
    } cases[] = {
        { 0, true },
        { ParameterInfo::kCanAutomate, true },
        { ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsHidden, true },
        { ParameterInfo::kIsReadOnly, false },
        { ParameterInfo::kIsProgramChange, false },
        { ParameterInfo::kCanAutomate | ParameterInfo::kIsReadOnly, false },
    };
    for (const auto& c : cases)
    {
        ParameterInfo info {};
        info.flags = c.flags;
        EXPECT_EQ(IsExportedParameter(info), c.exported) << c.flags;
    }
}

TEST(Vst2ParamRules, SemiRuleNeedsTheLinkAndAnNksHostOrAnEditorWithTheCallbacks)
{
    const struct
    {
        bool linked, vst3Host, editor;
        intptr_t canDo;
        bool applies;
    } cases[] = {
        { true, true, false, 0, true },   // VST3-side NKS host
        { true, false, true, 1, true },   // editor, host says yes
        { true, false, true, -1, true },  // editor, host says "no" with -1: still not 0
        { true, false, true, 0, false },  // editor, host says nothing
        { true, false, false, 1, false }, // no editor
        { false, true, true, 1, false },  // not one of our controllers
    };
    for (const auto& c : cases)
        EXPECT_EQ(SemiLabelRuleApplies(c.linked, c.vst3Host, c.editor, c.canDo), c.applies)
            << c.linked << c.vst3Host << c.editor << c.canDo;
}

TEST(Vst2ParamRules, LabelIsTheUnitCutToEightCharactersOrSemi)
{
    const struct
    {
        const char* unit;
        bool rule;
        const char* label;
    } cases[] = {
        { "Hz", false, "Hz" },
        { "Semitones", false, "Semitone" },
        { "Semitones", true, "semi" },
        { "SEMITONES", true, "semi" },
        { "half SemiTone steps", true, "semi" },
        { "Milliseconds", true, "Millisec" },
        { "", true, "" },
        { "12345678", false, "12345678" },
        // Never half of a character: the e-acute (2 bytes) would end at byte 9.
        { "abcdefg\xC3\xA9", false, "abcdefg" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeParameterLabel(c.unit, c.rule), c.label) << c.unit << " " << c.rule;
}

TEST(Vst2ParamRules, HostBufferGetsACutTextWithItsTerminator)
{
    char buffer[6];
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    CopyToHostBuffer("Fenmar V", buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "Fenma");
    CopyToHostBuffer("\xE2\x82\xAC\xE2\x82\xAC", buffer, sizeof(buffer)); // two euro signs, 6 bytes
    EXPECT_STREQ(buffer, "\xE2\x82\xAC");
    CopyToHostBuffer("any", nullptr, 10); // nothing to write into: nothing happens
}

TEST(Vst2ParamRules, VersionNumberFromTheClassVersion)
{
    const struct
    {
        const char* version;
        int32_t number;
    } cases[] = {
        { "1.2.3.0", 1230 }, { "2.0.0.1", 2001 }, { "1.2", 1200 }, { "10.1.0.0", 10100 }, { "", 0 }, { "1.x.3", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Vst2VersionNumber(c.version), c.number) << c.version;
}

} // namespace
} // namespace Halvorn::WrapperLib::Vst2
