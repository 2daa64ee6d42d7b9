#include "AttributeTestObjects.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing
{

const AttributesMap& Knob::Table()
{
    static const AttributesMap map =
        AttributesMap("knob")
            .DefReadWrite("active", &Knob::mActive, false)
            .DefReadWrite("steps", &Knob::mSteps, 4)
            .DefReadWrite("mask", &Knob::mMask, 7)
            .DefReadWrite("wide", &Knob::mWide, 0)
            .DefReadWrite("offset", &Knob::mOffset, -1)
            .DefReadWrite("gain", &Knob::mGain, 0.25f)
            .DefReadWrite("ratio", &Knob::mRatio, 1.0)
            .DefReadWrite("label", &Knob::mLabel, "")
            .DefReadWrite("color", &Knob::mColour, kNoColour)
            .DefReadWrite("mode", &Knob::mMode, Mode::Soft, ParseMode)
            .DefReadWrite("depth", &Depth::mDepth, 3)
            .Def("w", AttributesMap::WrapGetter(&Knob::GetWidth, member_function_pointer_tag {}),
                 AttributesMap::WrapSetter(&Knob::SetWidth, member_function_pointer_tag {}), 0)
            .Def("label-ref", AttributesMap::WrapGetter(&Knob::GetLabel, member_function_pointer_tag {}),
                 AttributesMap::WrapSetter([](Knob& knob, const std::string& text) { knob.mLabel = text; },
                                           classic_function_tag {}),
                 "")
            .Def("shout",
                 AttributesMap::WrapGetter([](const Knob& knob) { return knob.mLabel + "!"; }, classic_function_tag {}),
                 AttributesMap::WrapSetter([](Knob& knob, std::string_view text) { knob.mLabel = std::string(text); },
                                           classic_function_tag {}),
                 "")
            .Def("mode-by-accessor",
                 AttributesMap::WrapGetter([](const Knob& knob) { return knob.mMode; }, classic_function_tag {}),
                 AttributesMap::WrapSetter([](Knob& knob, Mode mode) { knob.mMode = mode; }, classic_function_tag {}),
                 Mode::Off)
            .Def("title",
                 AttributesMap::WrapGetter([](const Knob& knob) -> const std::string& { return knob.mTitle; },
                                           classic_function_tag {}),
                 AttributesMap::WrapSetter([](Knob& knob, const std::string& title) { knob.mTitle = title; },
                                           classic_function_tag {}),
                 "", AttributeFlags::NotCopied)
            .DefConstant("type", AttributeValue::Reference(kKnobType));
    return map;
}

const AttributesMap& FancyKnob::Table()
{
    static const AttributesMap map = AttributesMap("fancyknob", Knob::Table())
                                         .DefReadWrite("steps", &Knob::mSteps, 16)
                                         .DefReadWrite("glow", &FancyKnob::mGlow, 0.5, ParsePercent);
    return map;
}

const AttributesMap& Fader::Table()
{
    static const AttributesMap map = AttributesMap("fader")
                                         .DefReadWrite("steps", &Fader::mSteps, 0.0)
                                         .DefReadWrite("active", &Fader::mActive, false)
                                         .DefReadWrite("label", &Fader::mLabel, "")
                                         .DefReadWrite("mask", &Fader::mMask, 0);
    return map;
}

const AttributesMap& Part::Table()
{
    static const AttributesMap map = AttributesMap("part")
                                         .DefReadWrite("title", &Part::mTitle, "")
                                         .DefReadWrite("fill", &Part::mFill, kNoColour)
                                         .DefReadWrite("thickness", &Part::mThickness, 1)
                                         .DefReadWrite("mode", &Part::mMode, Mode::Off, ParseMode);
    return map;
}

const AttributesMap& RoundPart::Table()
{
    static const AttributesMap map =
        AttributesMap("roundpart", Part::Table())
            .Def("thickness",
                 AttributesMap::WrapGetter([](const RoundPart& part) { return 2 * part.mThickness; },
                                           classic_function_tag {}),
                 AttributesMap::WrapSetter([](RoundPart& part, int thickness) { part.mThickness = thickness / 2; },
                                           classic_function_tag {}),
                 2)
            .DefReadWrite("radius", &RoundPart::mRadius, 0);
    return map;
}

const AttributesMap& Frame::Table()
{
    // "round-" forwards through the part table, but its member answers with the round part's own
    // table; "odd-" forwards names of the round part's table to a plain part, which lacks "radius".
    static const AttributesMap map = AttributesMap("frame")
                                         .DefSubMap("hover-", &Frame::mHover, Part::Table())
                                         .DefSubMap("round-", &Frame::mRound, Part::Table())
                                         .DefSubMap("odd-", &Frame::mHover, RoundPart::Table());
    return map;
}

const AttributesMap& ImageWidget::Table()
{
    static const AttributesMap map = AttributesMap("imagewidget")
                                         .DefImage("bg-image")
                                         .DefImage("bg-image-hover")
                                         .DefImage("knob-image")
                                         .DefReadWrite("steps", &ImageWidget::mSteps, 0);
    return map;
}

const AttributesMap& OtherImageWidget::Table()
{
    static const AttributesMap map = AttributesMap("otherimagewidget").DefImage("bg-image").DefImage("knob-image");
    return map;
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI::Testing
