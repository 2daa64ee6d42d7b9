#pragma once

#include "CException.h"
#include "DeclarativeUI/AttributesMap.h"
#include "DeclarativeUI/SmartComponent.h"
#include "NumberText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

/** gtest shows values by their tag and explicit text conversion. */
inline void PrintTo(const AttributeValue& value, std::ostream* stream)
{
    *stream << "tag " << value.GetTag() << " '" << value.ToString() << "'";
}

namespace Testing
{

/** Which exception a call threw and its message, or "ok": one text to compare in tables. */
template <typename Call>
std::string OutcomeOf(Call&& call)
{
    try
    {
        call();
        return "ok";
    }
    catch (const std::invalid_argument& e)
    {
        return std::string("invalid_argument: ") + e.what();
    }
    catch (const std::out_of_range& e)
    {
        return std::string("out_of_range: ") + e.what();
    }
    catch (const std::bad_cast&)
    {
        return "bad_cast";
    }
    catch (const std::bad_function_call&)
    {
        return "bad_function_call";
    }
    catch (const CException& e)
    {
        const std::string what = e.what();
        return "CException: " + what.substr(0, what.rfind('('));
    }
}

enum class Mode : int
{
    Off = 0,
    Soft = 1,
    Hard = 2,
};

/** A parse function of the two-string form: the context starts the message, like a slider's "thumb-position". */
inline Mode ParseMode(const std::string& text, const std::string& context)
{
    if (text == "off")
        return Mode::Off;
    if (text == "soft")
        return Mode::Soft;
    if (text == "hard")
        return Mode::Hard;
    HALVORN_THROW(context + text + "'.");
}

/** A one-string parse function: the context is not its business. */
inline double ParsePercent(const std::string& text)
{
    double value = 0.0;
    if (!NumberText::ReadWhole(text, value))
        HALVORN_THROW("not a percentage: " + text);
    return value / 100.0;
}

/** A feature mixin that has no table of its own: its members are reached by a cross-cast. */
struct Depth
{
    virtual ~Depth() = default;
    int mDepth = 3;
};

inline const std::string kKnobType = "knob-type";

/** A widget-like holder with a member attribute of every kind, accessors and a constant. */
class Knob : public AttributesHolder, public Depth
{
public:
    const AttributesMap& GetAttributesMap() const override { return Table(); }
    static const AttributesMap& Table();

    int GetWidth() const { return mWidth; }
    void SetWidth(int width)
    {
        ++mWidthCalls;
        mWidth = width;
    }
    const std::string& GetLabel() const { return mLabel; }

    bool mActive = false;
    int mSteps = 0;
    unsigned mMask = 0;
    uint64_t mWide = 0;
    int64_t mOffset = 0;
    float mGain = 0.5f;
    double mRatio = 1.0;
    std::string mLabel;
    ArgbColour mColour = kNoColour;
    Mode mMode = Mode::Off;
    std::string mTitle = "knob";

    int mWidth = 0;
    int mWidthCalls = 0;
    /** Changed member attributes seen by MemberAttributeChanged (the toolkit component would repaint). */
    int mRepaints = 0;
};

/** A derived class that redefines one attribute of its base and adds one. */
class FancyKnob : public Knob
{
public:
    const AttributesMap& GetAttributesMap() const override { return Table(); }
    static const AttributesMap& Table();

    double mGlow = 0.0;
};

/** An unrelated class whose attribute "steps" is a double: copies between it and Knob skip that name. */
class Fader : public AttributesHolder
{
public:
    const AttributesMap& GetAttributesMap() const override { return Table(); }
    static const AttributesMap& Table();

    double mSteps = 0.0;
    bool mActive = false;
    std::string mLabel;
    uint64_t mMask = 0;
};

/** A drawable-like part with its own table. */
class Part : public AttributesHolder
{
public:
    const AttributesMap& GetAttributesMap() const override { return Table(); }
    static const AttributesMap& Table();

    std::string mTitle;
    ArgbColour mFill = kNoColour;
    int mThickness = 1;
    Mode mMode = Mode::Off;
};

/** A more derived part: its own "thickness" reads twice the member, and it has a "radius". */
class RoundPart : public Part
{
public:
    const AttributesMap& GetAttributesMap() const override { return Table(); }
    static const AttributesMap& Table();

    int mRadius = 0;
};

/** A holder whose parts are reached through prefixed forwarding entries. */
class Frame : public AttributesHolder
{
public:
    const AttributesMap& GetAttributesMap() const override { return Table(); }
    static const AttributesMap& Table();

    Part mHover;
    RoundPart mRound;
};

/** A smart component with image roles of its own. */
class ImageWidget : public SmartComponent
{
public:
    const AttributesMap& GetAttributesMap() const override { return Table(); }
    static const AttributesMap& Table();

    int mSteps = 0;
};

/** Another smart component class: copies between the two go name by name. */
class OtherImageWidget : public SmartComponent
{
public:
    const AttributesMap& GetAttributesMap() const override { return Table(); }
    static const AttributesMap& Table();
};

} // namespace Testing

template <>
struct MemberAttributeChanged<Testing::Knob>
{
    static void Notify(Testing::Knob& knob) { ++knob.mRepaints; }
};

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
