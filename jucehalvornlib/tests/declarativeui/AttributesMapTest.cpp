#include "DeclarativeUI/AttributesMap.h"
#include "AttributeTestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing;

namespace
{
AttributeValue Read(const AttributesHolder& holder, std::string_view name)
{
    return holder.GetAttributesMap().GetAttribute(name).mGetter(holder);
}

void Write(AttributesHolder& holder, std::string_view name, const AttributeValue& value)
{
    holder.GetAttributesMap().GetAttribute(name).mSetter(holder, value);
}

std::vector<std::string> NamesOf(const AttributesMap& map)
{
    std::vector<std::string> names;
    for (const auto& entry : map)
        names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
}

constexpr AttributeFlags kConstantFlags = AttributeFlags::ReadOnly | AttributeFlags::NotCopied;
} // namespace

TEST(AttributesMap, DefinitionsDeclareTypesDefaultsAndFlags)
{
    const AttributesMap& map = Knob::Table();
    EXPECT_EQ(map.GetName(), "knob");
    const struct
    {
        const char* name;
        AttributeType type;
        size_t defaultTag;
        const char* defaultText;
        AttributeFlags flags;
        bool parser;
    } cases[] = {
        { "active", AttributeType::Bool, 0, "0", AttributeFlags::None, false },
        { "steps", AttributeType::Int, 1, "4", AttributeFlags::None, false },
        { "mask", AttributeType::Unsigned, 2, "7", AttributeFlags::None, false }, // int default, unsigned member
        { "wide", AttributeType::Unsigned, 2, "0", AttributeFlags::None, false },
        { "offset", AttributeType::Int, 1, "-1", AttributeFlags::None, false },
        { "gain", AttributeType::Double, 3, "0.25", AttributeFlags::None, false }, // float member and default
        { "ratio", AttributeType::Double, 3, "1", AttributeFlags::None, false },
        { "label", AttributeType::String, 4, "", AttributeFlags::None, false }, // "" becomes owned text
        { "color", AttributeType::Colour, 6, "00FFFFFF", AttributeFlags::None, false },
        { "mode", AttributeType::Int, 1, "1", AttributeFlags::None, true }, // signed enumeration
        { "depth", AttributeType::Int, 1, "3", AttributeFlags::None, false },
        { "w", AttributeType::Int, 1, "0", AttributeFlags::None, false },
        { "label-ref", AttributeType::String, 4, "", AttributeFlags::None, false },
        { "shout", AttributeType::String, 4, "", AttributeFlags::None, false },
        { "mode-by-accessor", AttributeType::Int, 1, "0", AttributeFlags::None, false },
        { "title", AttributeType::String, 4, "", AttributeFlags::NotCopied, false },
        { "type", AttributeType::String, 5, "knob-type", kConstantFlags, false },
    };
    EXPECT_EQ(map.size(), std::size(cases));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const AttributeEntry* entry = map.FindAttribute(c.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->mType, c.type);
        EXPECT_EQ(entry->mDefault.GetTag(), c.defaultTag);
        EXPECT_EQ(entry->mDefault.ToString(), c.defaultText);
        EXPECT_EQ(entry->mFlags, c.flags);
        EXPECT_EQ(static_cast<bool>(entry->mParser), c.parser);
        EXPECT_TRUE(entry->mGetter && entry->mSetter);
    }
    EXPECT_TRUE(map.GetAttribute("type").IsReadOnly());
    EXPECT_FALSE(map.GetAttribute("type").IsCopied());
    EXPECT_FALSE(map.GetAttribute("title").IsReadOnly());
    EXPECT_FALSE(map.GetAttribute("title").IsCopied());
    EXPECT_TRUE(map.GetAttribute("steps").IsCopied());
}

TEST(AttributesMap, GettersGiveTheObjectsValuesAndReferToMemberStrings)
{
    Knob knob;
    knob.mActive = true;
    knob.mSteps = -12;
    knob.mMask = 0xFFFFFFFFu;
    knob.mGain = 0.1f;
    knob.mLabel = "Cutoff";
    knob.mColour = ArgbColour(0x80FF0000);
    knob.mMode = Mode::Hard;
    knob.mDepth = 9;
    knob.mWidth = 120;
    const struct
    {
        const char* name;
        size_t tag;
        std::string text;
    } cases[] = {
        { "active", 0, "1" },
        { "steps", 1, "-12" },
        { "mask", 2, "4294967295" },
        { "gain", 3, "0.10000000149011612" }, // the float widened, not rounded to 0.1
        { "label", 5, "Cutoff" },             // a reference to the member
        { "label-ref", 5, "Cutoff" },         // a const std::string& getter
        { "shout", 4, "Cutoff!" },            // a std::string by value
        { "title", 5, "knob" },               // a callable returning const std::string&
        { "color", 6, "80FF0000" },
        { "mode", 1, "2" },
        { "mode-by-accessor", 1, "2" },
        { "depth", 1, "9" }, // a mixin member, by cross-cast
        { "w", 1, "120" },
        { "type", 5, "knob-type" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const AttributeValue value = Read(knob, c.name);
        EXPECT_EQ(value.GetTag(), c.tag);
        EXPECT_EQ(value.ToString(), c.text);
    }
    EXPECT_EQ(&static_cast<const std::string&>(Read(knob, "label")), &knob.mLabel) << "no copy of the member";
    EXPECT_EQ(&static_cast<const std::string&>(Read(knob, "label-ref")), &knob.mLabel);
    EXPECT_EQ(&static_cast<const std::string&>(Read(knob, "type")), &kKnobType);
}

TEST(AttributesMap, MemberSettersConvertCheckAndStoreOnlyChanges)
{
    Knob knob;
    std::string borrowed = "borrowed";
    const struct
    {
        const char* name;
        AttributeValue value;
        std::string outcome;
        std::string after; // the attribute read back, as text
        int repaints;      // changes notified so far
    } steps[] = {
        { "steps", 7.9, "ok", "7", 1 },
        { "steps", 7, "ok", "7", 1 }, // equal: no store, no repaint
        { "steps", 7u, "ok", "7", 1 },
        { "steps", "8", "invalid_argument: std::string attribute '8' can't implicitly convert to int. Use ToInt()", "7",
          1 },
        { "steps", int64_t { 1 } << 31, "out_of_range: Attribute value '2147483648' doesn't fit in an int.", "7", 1 },
        { "gain", 1e39,
          "out_of_range: Attribute value '999999999999999939709166371603178586112.000000' doesn't fit in a float.",
          "0.5", 1 },
        { "gain", 0.75, "ok", "0.75", 2 },
        { "mask", -1, "out_of_range: Attribute value '-1' doesn't fit in an uint64.", "0", 2 },
        { "mask", uint64_t { 1 } << 32, "out_of_range: Attribute value '4294967296' doesn't fit in an unsigned.", "0",
          2 },
        { "mask", 0xFFFFFFFFu, "ok", "4294967295", 3 },
        { "wide", uint64_t { 1 } << 40, "ok", "1099511627776", 4 },
        { "offset", uint64_t { 1 } << 63,
          "out_of_range: Attribute value '9223372036854775808' doesn't fit in an int64.", "0", 4 },
        { "offset", -3.5, "ok", "-3", 5 },
        { "active", 2.5, "ok", "1", 6 },
        { "active", 1, "ok", "1", 6 },
        { "active", ArgbColour(1), "invalid_argument: Colour attribute '00000001' can't convert to bool", "1", 6 },
        { "label", AttributeValue::Reference(borrowed), "ok", "borrowed", 7 },
        { "label", "borrowed", "ok", "borrowed", 7 },
        { "label", 5, "invalid_argument: Number attribute '5' can't implicitly convert to string. Use ToString().",
          "borrowed", 7 },
        { "color", ArgbColour(0xFF00FF00), "ok", "FF00FF00", 8 },
        { "color", 0xFF00FF00u, "invalid_argument: Number attribute '4278255360' can't convert to juce::Colour.",
          "FF00FF00", 8 },
        { "mode", 2, "ok", "2", 9 }, // an enumeration through the int conversion
        { "mode", int64_t { 1 } << 32, "out_of_range: Attribute value '4294967296' doesn't fit in an int.", "2", 9 },
        { "depth", 11, "ok", "11", 9 }, // the mixin is no toolkit component: stored, nothing notified
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(std::string(step.name) + " <- " + ::testing::PrintToString(step.value));
        EXPECT_EQ(OutcomeOf([&] { Write(knob, step.name, step.value); }), step.outcome);
        EXPECT_EQ(Read(knob, step.name).ToString(), step.after);
        EXPECT_EQ(knob.mRepaints, step.repaints);
    }
    borrowed = "changed";
    EXPECT_EQ(knob.mLabel, "borrowed") << "a written reference is copied into the member";
    EXPECT_EQ(knob.mMode, Mode::Hard);
}

TEST(AttributesMap, WrappedSettersConvertBeforeTheyCall)
{
    Knob knob;
    EXPECT_EQ(OutcomeOf([&] { Write(knob, "w", int64_t { 1 } << 32); }),
              "out_of_range: Attribute value '4294967296' doesn't fit in an int.");
    EXPECT_EQ(OutcomeOf([&] { Write(knob, "w", "300"); }),
              "invalid_argument: std::string attribute '300' can't implicitly convert to int. Use ToInt()");
    EXPECT_EQ(knob.mWidthCalls, 0) << "a refused value never reaches the function";
    Write(knob, "w", 300.7);
    EXPECT_EQ(knob.mWidthCalls, 1);
    EXPECT_EQ(knob.mWidth, 300);
    Write(knob, "w", 300);
    EXPECT_EQ(knob.mWidthCalls, 2) << "accessors decide themselves what an unchanged value does";

    Write(knob, "shout", "loud"); // a std::string_view parameter
    EXPECT_EQ(knob.mLabel, "loud");
    Write(knob, "label-ref", "quiet"); // a const std::string& parameter
    EXPECT_EQ(knob.mLabel, "quiet");
    Write(knob, "mode-by-accessor", 1u); // an enumeration parameter
    EXPECT_EQ(knob.mMode, Mode::Soft);
    EXPECT_EQ(OutcomeOf([&] { Write(knob, "mode-by-accessor", "hard"); }),
              "invalid_argument: std::string attribute 'hard' can't implicitly convert to int. Use ToInt()");
    EXPECT_EQ(knob.mRepaints, 0) << "only member attributes notify changes";
}

TEST(AttributesMap, AHolderOfAnotherClassIsRefusedWithBadCast)
{
    Part part;
    FancyKnob fancy;
    const AttributesMap& knobMap = Knob::Table();
    for (const char* name : { "steps", "depth", "w", "shout" })
    {
        SCOPED_TRACE(name);
        const AttributeEntry& entry = knobMap.GetAttribute(name);
        EXPECT_EQ(OutcomeOf([&] { entry.mGetter(part); }), "bad_cast");
        EXPECT_EQ(OutcomeOf([&] { entry.mSetter(part, 1); }), "bad_cast");
        EXPECT_EQ(OutcomeOf([&] { entry.mGetter(fancy); }), "ok") << "a derived class is one";
    }
    EXPECT_EQ(part.mThickness, 1);
}

TEST(AttributesMap, UnknownNamesAndMissingCallables)
{
    const AttributesMap& map = Knob::Table();
    EXPECT_EQ(OutcomeOf([&] { map.GetAttribute("nope"); }), "out_of_range: attribute nope not found.");
    EXPECT_EQ(OutcomeOf([&] { map.GetAttribute(""); }), "out_of_range: attribute  not found.");
    EXPECT_EQ(OutcomeOf([&] { map.GetAttribute("Steps"); }), "out_of_range: attribute Steps not found.")
        << "names are compared byte for byte";
    EXPECT_EQ(map.FindAttribute("nope"), nullptr);
    EXPECT_EQ(map.FindAttribute("steps"), &map.GetAttribute("steps"));

    AttributesMap bare("bare");
    AttributeEntry entry;
    entry.mType = AttributeType::Int;
    entry.mDefault = 0;
    bare.DefEntry("nothing", entry);
    Knob knob;
    EXPECT_EQ(OutcomeOf([&] { bare.GetAttribute("nothing").mGetter(knob); }), "bad_function_call");
    EXPECT_EQ(OutcomeOf([&] { bare.GetAttribute("nothing").mSetter(knob, 1); }), "bad_function_call");
}

TEST(AttributesMap, ADerivedTableReplacesARedefinedNameAndKeepsEveryOther)
{
    const AttributesMap& base = Knob::Table();
    const AttributesMap& derived = FancyKnob::Table();
    EXPECT_EQ(derived.GetName(), "fancyknob");
    EXPECT_EQ(derived.size(), base.size() + 1);
    EXPECT_EQ(derived.GetAttribute("steps").mDefault, AttributeValue(16));
    EXPECT_EQ(base.GetAttribute("steps").mDefault, AttributeValue(4)) << "the base table is not touched";
    for (const auto& [name, entry] : base)
    {
        if (name == "steps")
            continue;
        SCOPED_TRACE(name);
        const AttributeEntry* copy = derived.FindAttribute(name);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->mType, entry.mType);
        EXPECT_EQ(copy->mDefault, entry.mDefault);
        EXPECT_EQ(copy->mFlags, entry.mFlags);
    }

    FancyKnob fancy;
    fancy.mLabel = "inherited";
    EXPECT_EQ(Read(fancy, "label").ToString(), "inherited");
    Write(fancy, "glow", 0.25f);
    EXPECT_EQ(fancy.mGlow, 0.25);
    Write(fancy, "steps", 5);
    EXPECT_EQ(fancy.mSteps, 5);
    EXPECT_EQ(fancy.mRepaints, 1) << "the redefined member entry notifies through the member's class";

    AttributesMap twice("twice");
    twice.DefReadWrite("x", &Knob::mSteps, 1).DefConstant("x", 2.5);
    EXPECT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice.GetAttribute("x").mType, AttributeType::Double) << "the last definition of a name wins";
}

TEST(AttributesMap, AConstantIsFixedReadOnlyAndNotCopied)
{
    const AttributesMap& map = Knob::Table();
    const AttributeEntry& type = map.GetAttribute("type");
    EXPECT_EQ(type.mType, AttributeType::String) << "a reference counts as text";
    Knob knob;
    Part part;
    for (const AttributesHolder* holder :
         { static_cast<const AttributesHolder*>(&knob), static_cast<const AttributesHolder*>(&part) })
    {
        const AttributeValue value = type.mGetter(*holder);
        EXPECT_EQ(value.GetTag(), AttributeValue::kTextReferenceTag);
        EXPECT_EQ(&static_cast<const std::string&>(value), &kKnobType) << "whatever the holder";
    }
    type.mSetter(knob, "other");
    EXPECT_EQ(type.mGetter(knob).ToString(), "knob-type") << "its setter does nothing";

    AttributesMap numbers("numbers");
    numbers.DefConstant("version", 3u).DefConstant("scale", 1.5).DefConstant("tint", ArgbColour(0xFF102030));
    const struct
    {
        const char* name;
        AttributeType type;
    } constants[] = { { "version", AttributeType::Unsigned },
                      { "scale", AttributeType::Double },
                      { "tint", AttributeType::Colour } };
    for (const auto& c : constants)
    {
        EXPECT_EQ(numbers.GetAttribute(c.name).mType, c.type) << c.name;
        EXPECT_EQ(numbers.GetAttribute(c.name).mFlags, kConstantFlags) << c.name;
    }
}

TEST(AttributesMap, ParsersTakeEitherFormAndCarryTheContext)
{
    static_assert(use_two_strings<decltype(&ParseMode)>::value);
    static_assert(!use_two_strings<decltype(&ParsePercent)>::value);

    const AttributeParser& mode = Knob::Table().GetAttribute("mode").mParser;
    const AttributeValue hard = mode("hard", ": mode unknown: '");
    EXPECT_EQ(hard.GetTag(), AttributeValue::kSignedTag) << "a signed enumeration";
    EXPECT_EQ(hard, AttributeValue(2));
    EXPECT_EQ(OutcomeOf([&] { mode("loud", ": mode unknown: '"); }), "CException: : mode unknown: 'loud'.");

    const AttributeParser& glow = FancyKnob::Table().GetAttribute("glow").mParser;
    EXPECT_EQ(glow("50", "a context the one-string form never sees"), AttributeValue(0.5));
    EXPECT_EQ(OutcomeOf([&] { glow("half", "context"); }), "CException: not a percentage: half");

    const AttributeParser label =
        AttributesMap::WrapParser([](const std::string& text) -> const std::string& { return text; });
    EXPECT_EQ(label("kept", "").GetTag(), AttributeValue::kOwnedTextTag)
        << "a parse result never refers to a text that may be gone";
}

TEST(AttributesMap, SubMapEntriesForwardToTheMembersOwnTable)
{
    const AttributesMap& map = Frame::Table();
    EXPECT_EQ(NamesOf(map),
              (std::vector<std::string> { "hover-fill", "hover-mode", "hover-thickness", "hover-title", "odd-fill",
                                          "odd-mode", "odd-radius", "odd-thickness", "odd-title", "round-fill",
                                          "round-mode", "round-thickness", "round-title" }));
    // Type, default, parser and flags come from the table given.
    EXPECT_EQ(map.GetAttribute("hover-fill").mType, AttributeType::Colour);
    EXPECT_EQ(map.GetAttribute("hover-fill").mDefault, AttributeValue(kNoColour));
    EXPECT_TRUE(map.GetAttribute("hover-mode").mParser);
    EXPECT_EQ(map.GetAttribute("hover-mode").mParser("soft", ""), AttributeValue(1));
    EXPECT_EQ(map.GetAttribute("round-thickness").mDefault, AttributeValue(1)) << "the part table's default";
    EXPECT_EQ(map.GetAttribute("odd-thickness").mDefault, AttributeValue(2)) << "the round part table's default";

    Frame frame;
    frame.mHover.mTitle = "hover";
    frame.mHover.mThickness = 3;
    frame.mRound.mThickness = 4;
    EXPECT_EQ(Read(frame, "hover-thickness"), AttributeValue(3));
    EXPECT_EQ(&static_cast<const std::string&>(Read(frame, "hover-title")), &frame.mHover.mTitle);
    EXPECT_EQ(Read(frame, "round-thickness"), AttributeValue(8)) << "the member answers with its own definition";
    Write(frame, "round-thickness", 10);
    EXPECT_EQ(frame.mRound.mThickness, 5);
    Write(frame, "hover-fill", ArgbColour(0xFF0000FF));
    EXPECT_EQ(frame.mHover.mFill, ArgbColour(0xFF0000FF));
    EXPECT_EQ(frame.mRound.mFill, kNoColour);
    EXPECT_EQ(OutcomeOf([&] { Write(frame, "hover-thickness", "thick"); }),
              "invalid_argument: std::string attribute 'thick' can't implicitly convert to int. Use ToInt()");
    EXPECT_EQ(frame.mHover.mThickness, 3);

    // A name the member's table lacks fails when it is used, not when the table is built.
    EXPECT_EQ(Read(frame, "odd-title"), AttributeValue("hover"));
    EXPECT_EQ(OutcomeOf([&] { Read(frame, "odd-radius"); }), "out_of_range: attribute radius not found.");
    EXPECT_EQ(OutcomeOf([&] { Write(frame, "odd-radius", 1); }), "out_of_range: attribute radius not found.");

    Part notAFrame;
    EXPECT_EQ(OutcomeOf([&] { map.GetAttribute("hover-title").mGetter(notAFrame); }), "bad_cast");
}

TEST(AttributesMap, ASubMapOfItsOwnTableForwardsTheEntriesItHadBefore)
{
    // The table is walked before it grows: only the entries present at the call are forwarded.
    AttributesMap map("self");
    map.DefReadWrite("title", &Part::mTitle, "");
    map.DefSubMap("again-", &Frame::mHover, map);
    EXPECT_EQ(NamesOf(map), (std::vector<std::string> { "again-title", "title" }));
}
