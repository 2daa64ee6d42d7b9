#include "DeclarativeUI/CopyAttributes.h"
#include "AttributeTestObjects.h"

#include <gtest/gtest.h>

#include <string>

using namespace Halvorn;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI;
using namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing;

TEST(CopyAttributes, ObjectsOfOneClassGetEveryCopiedAttributeAndOnlyChangesAreWritten)
{
    Knob source;
    source.mActive = true;
    source.mSteps = 12;
    source.mMask = 0xF0;
    source.mWide = uint64_t { 1 } << 40;
    source.mOffset = -9;
    source.mGain = 0.125f;
    source.mRatio = 3.5;
    source.mLabel = "Resonance";
    source.mColour = ArgbColour(0xFF336699);
    source.mMode = Mode::Hard;
    source.mDepth = 8;
    source.mWidth = 64;
    source.mTitle = "source title";

    Knob target;
    CopyAttributes(target, source);
    EXPECT_EQ(target.mActive, true);
    EXPECT_EQ(target.mSteps, 12);
    EXPECT_EQ(target.mMask, 0xF0u);
    EXPECT_EQ(target.mWide, uint64_t { 1 } << 40);
    EXPECT_EQ(target.mOffset, -9);
    EXPECT_EQ(target.mGain, 0.125f);
    EXPECT_EQ(target.mRatio, 3.5);
    EXPECT_EQ(target.mLabel, "Resonance");
    EXPECT_NE(&target.mLabel, &source.mLabel);
    EXPECT_EQ(target.mColour, ArgbColour(0xFF336699));
    EXPECT_EQ(target.mMode, Mode::Hard);
    EXPECT_EQ(target.mDepth, 8);
    EXPECT_EQ(target.mWidth, 64);
    EXPECT_EQ(target.mTitle, "knob") << "a not-copied attribute is skipped";
    EXPECT_EQ(source.mWidthCalls, 0) << "the source is only read";

    // Everything is equal now: a second copy stores nothing, notifies nothing and calls no setter.
    const int repaints = target.mRepaints;
    const int widthCalls = target.mWidthCalls;
    CopyAttributes(target, source);
    EXPECT_EQ(target.mRepaints, repaints);
    EXPECT_EQ(target.mWidthCalls, widthCalls);

    // One changed attribute: one write.
    source.mSteps = 13;
    CopyAttributes(target, source);
    EXPECT_EQ(target.mSteps, 13);
    EXPECT_EQ(target.mRepaints, repaints + 1);
    EXPECT_EQ(target.mWidthCalls, widthCalls);
}

TEST(CopyAttributes, ObjectsOfDifferentClassesShareTheNamesOfTheSameType)
{
    Fader fader;
    fader.mSteps = 2.5; // "steps" is a double here and an int in the knob: never copied
    fader.mActive = true;
    fader.mLabel = "Fader";
    fader.mMask = 0x0F;

    Knob knob;
    knob.mSteps = 3;
    knob.mRatio = 7.0; // not in the fader's table
    CopyAttributes(knob, fader);
    EXPECT_EQ(knob.mSteps, 3);
    EXPECT_EQ(knob.mActive, true);
    EXPECT_EQ(knob.mLabel, "Fader");
    EXPECT_EQ(knob.mMask, 0x0Fu) << "Unsigned in both, from a 64-bit member into a 32-bit one";
    EXPECT_EQ(knob.mRatio, 7.0);

    Fader back;
    knob.mLabel = "Knob";
    CopyAttributes(back, knob);
    EXPECT_EQ(back.mSteps, 0.0);
    EXPECT_EQ(back.mLabel, "Knob");
    EXPECT_EQ(back.mActive, true);

    // A value the target's setter refuses stops the copy with its exception; that attribute is unchanged.
    fader.mMask = uint64_t { 1 } << 40;
    EXPECT_EQ(OutcomeOf([&] { CopyAttributes(knob, fader); }),
              "out_of_range: Attribute value '1099511627776' doesn't fit in an unsigned.");
    EXPECT_EQ(knob.mMask, 0x0Fu);
}
