#include "DeclarativeUI/TextDrawable.h"

#include "CException.h"
#include "DeclarativeUI/AttributesMap.h"
#include "DeclarativeUI/DrawableXMLReaders.h"
#include "DeclarativeUI/JuceColour.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

namespace
{

char AsciiUpper(char character)
{
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
}

char AsciiLower(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

bool IsAsciiSpace(char character)
{
    return character == ' ' || (character >= '\t' && character <= '\r');
}

juce::String ToJuceString(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

/** ": "quoted"." as the justification and side messages end. */
std::string Quoted(const std::string& text)
{
    return ": \"" + text + "\".";
}

/** Lays one line of `text` out in `place`: cut to its width (with an ellipsis when asked), then justified. */
void LayOutOneLine(juce::GlyphArrangement& glyphs, const juce::Font& font, const std::string& text,
                   juce::Rectangle<float> place, int justification, bool ellipsize)
{
    glyphs.addCurtailedLineOfText(font, ToJuceString(text), 0.0f, 0.0f, place.getWidth(), ellipsize);
    glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), place.getX(), place.getY(), place.getWidth(), place.getHeight(),
                         juce::Justification(justification));
}

/** The mode a set of exclusive bool attributes selects; nothing when none is present. */
template <typename Mode>
std::optional<Mode> ReadExclusiveModes(const BasicShared& shared, const XmlNode* node, const XmlNode* styleNode,
                                       std::string_view prefix, std::initializer_list<std::pair<const char*, Mode>> modes,
                                       Mode none, const std::string& message)
{
    bool present = false;
    int trueCount = 0;
    Mode selected = none;
    for (const auto& [name, mode] : modes)
    {
        const std::optional<bool> value = DrawableXML::ReadBool(shared, node, styleNode, prefix, name);
        if (!value)
            continue;
        present = true;
        if (*value)
        {
            ++trueCount;
            selected = mode;
        }
    }
    if (trueCount > 1)
        HALVORN_THROW(message);
    return present ? std::optional<Mode>(selected) : std::nullopt;
}

} // namespace

const AttributesMap& TextDrawable::Table()
{
    using Self = TextDrawable;
    const auto getter = [](auto function) { return AttributesMap::WrapGetter(function, member_function_pointer_tag()); };
    const auto setter = [](auto function) { return AttributesMap::WrapSetter(function, member_function_pointer_tag()); };
    const auto modeGetter = [](auto read, auto mode)
    { return AttributesMap::WrapGetter([read, mode](const Self& text) { return (text.*read)() == mode; },
                                       classic_function_tag()); };
    const auto modeSetter = [](auto write, auto mode, auto off)
    { return AttributesMap::WrapSetter([write, mode, off](Self& text, bool on) { (text.*write)(on ? mode : off); },
                                       classic_function_tag()); };

    static const AttributesMap map =
        AttributesMap("text-drawable")
            .Def("text", getter(&Self::GetText),
                 AttributesMap::WrapSetter([](Self& text, std::string_view value) { text.SetText(value); },
                                           classic_function_tag()),
                 "")
            .Def("text-ellipsize", getter(&Self::GetEllipsize), setter(&Self::SetEllipsize), false)
            .Def("text-fontsize", getter(&Self::GetFontSize), setter(&Self::SetFontSize),
                 static_cast<double>(kDefaultFontSize))
            .Def("text-color", getter(&Self::GetColour), setter(&Self::SetColour), kNoColour)
            .DefEntry("text-justify",
                      [&]
                      {
                          AttributeEntry entry;
                          entry.mType = AttributeType::Int;
                          entry.mDefault = AttributeValue(kDefaultJustification);
                          entry.mGetter = getter(&Self::GetJustification);
                          entry.mSetter = setter(&Self::SetJustification);
                          entry.mParser = AttributesMap::WrapParser(
                              [](const std::string& text, const std::string& context)
                              { return GetJustificationFromAttribute(text, context); });
                          return entry;
                      }())
            .Def("text-multiline", modeGetter(&Self::GetLineMode, LineMode::Multiline),
                 modeSetter(&Self::SetLineMode, LineMode::Multiline, LineMode::Single), false)
            .Def("text-fitted", modeGetter(&Self::GetLineMode, LineMode::Fitted),
                 modeSetter(&Self::SetLineMode, LineMode::Fitted, LineMode::Single), false)
            .Def("text-uppercase", modeGetter(&Self::GetCaseMode, CaseMode::Upper),
                 modeSetter(&Self::SetCaseMode, CaseMode::Upper, CaseMode::None), false)
            .Def("text-lowercase", modeGetter(&Self::GetCaseMode, CaseMode::Lower),
                 modeSetter(&Self::SetCaseMode, CaseMode::Lower, CaseMode::None), false)
            .Def("text-titlecase", modeGetter(&Self::GetCaseMode, CaseMode::Title),
                 modeSetter(&Self::SetCaseMode, CaseMode::Title, CaseMode::None), false)
            .Def("text-underline", getter(&Self::GetUnderline), setter(&Self::SetUnderline), false);
    return map;
}

const AttributesMap& TextDrawable::GetAttributesMap() const
{
    return Table();
}

void TextDrawable::LoadFromXML(const XmlNode* node, const XmlNode* styleNode, BasicShared& shared,
                               std::string_view prefix, bool readPosition)
{
    mText = DrawableXML::ReadText(shared, node, styleNode, prefix, "text");
    mEllipsize = DrawableXML::ReadBool(shared, node, styleNode, prefix, "text-ellipsize");
    mFontSize = DrawableXML::ReadNumber(shared, node, styleNode, prefix, "text-fontsize");
    mColour = DrawableXML::ReadColour(shared, node, styleNode, prefix, "text-color");
    if (const std::optional<std::string> justify = DrawableXML::ReadText(shared, node, styleNode, prefix, "text-justify");
        justify && !justify->empty())
        mJustification = GetJustificationFromAttribute(*justify, {});
    if (const std::optional<LineMode> mode = ReadExclusiveModes(
            shared, node, styleNode, prefix, {{"text-multiline", LineMode::Multiline}, {"text-fitted", LineMode::Fitted}},
            LineMode::Single, "[TextDrawable] Attributes text-multiline and text-fitted are exclusive."))
        mLineMode = mode;
    if (const std::optional<CaseMode> mode = ReadExclusiveModes(
            shared, node, styleNode, prefix,
            {{"text-uppercase", CaseMode::Upper}, {"text-lowercase", CaseMode::Lower}, {"text-titlecase", CaseMode::Title}},
            CaseMode::None, "[TextDrawable] Attributes text-uppercase and text-lowercase and text-titlecase are exclusive."))
        mCaseMode = mode;
    mUnderline = DrawableXML::ReadBool(shared, node, styleNode, prefix, "text-underline");
    NotifyChanged();
    if (readPosition)
        LoadPosition(node, styleNode, shared, std::string(prefix) + "text-");
}

void TextDrawable::SetParent(IDrawable* parent)
{
    mParent = dynamic_cast<TextDrawable*>(parent);
}

std::string TextDrawable::GetText() const
{
    return Resolve(this, &TextDrawable::mText, std::string());
}

void TextDrawable::SetText(std::string_view text)
{
    StoreAndNotify(mText, std::string(text));
}

bool TextDrawable::GetEllipsize() const
{
    return Resolve(this, &TextDrawable::mEllipsize, false);
}

void TextDrawable::SetFont(const juce::Font& font)
{
    StoreAndNotify(mFont, font);
}

float TextDrawable::GetFontSize() const
{
    const TextDrawable* supplier = FindSupplier(this, &TextDrawable::mFontSize);
    return supplier != nullptr ? *supplier->mFontSize * supplier->GetScale() : kDefaultFontSize * GetScale();
}

void TextDrawable::SetFontSize(float size)
{
    StoreAndNotify(mFontSize, size / GetScale());
}

bool TextDrawable::GetUnderline() const
{
    return Resolve(this, &TextDrawable::mUnderline, false);
}

juce::Colour TextDrawable::GetColour() const
{
    return Resolve(this, &TextDrawable::mColour, juce::Colour());
}

int TextDrawable::GetJustification() const
{
    return Resolve(this, &TextDrawable::mJustification, kDefaultJustification);
}

TextDrawable::CaseMode TextDrawable::GetCaseMode() const
{
    return Resolve(this, &TextDrawable::mCaseMode, CaseMode::None);
}

TextDrawable::LineMode TextDrawable::GetLineMode() const
{
    return Resolve(this, &TextDrawable::mLineMode, LineMode::Single);
}

juce::Font TextDrawable::GetFont() const
{
    juce::Font font = Resolve(this, &TextDrawable::mFont, juce::Font(kDefaultFontSize));
    font.setHeight(GetFontSize());
    if (GetUnderline())
        font.setUnderline(true);
    return font;
}

std::string TextDrawable::GetDisplayText() const
{
    std::string text = GetText();
    switch (GetCaseMode())
    {
    case CaseMode::None:
        break;
    case CaseMode::Upper:
        for (char& character : text)
            character = AsciiUpper(character);
        break;
    case CaseMode::Lower:
        for (char& character : text)
            character = AsciiLower(character);
        break;
    case CaseMode::Title:
        for (size_t i = 0; i < text.size(); ++i)
        {
            if (IsAsciiSpace(text[i]))
                continue;
            text[i] = i == 0 || IsAsciiSpace(text[i - 1]) ? AsciiUpper(text[i]) : AsciiLower(text[i]);
        }
        break;
    }
    return text;
}

bool TextDrawable::IsInvisible() const
{
    return GetText().empty() || GetFontSize() <= 0.0f || GetColour().getAlpha() == 0;
}

juce::Rectangle<float> TextDrawable::GetTextBounds(const std::string& text, bool allowEllipsis) const
{
    if (text.empty())
        return {};
    juce::GlyphArrangement glyphs;
    LayOutOneLine(glyphs, GetFont(), text, GetPaintRectangle(), GetJustification(), GetEllipsize() && allowEllipsis);
    return glyphs.getBoundingBox(0, -1, true);
}

void TextDrawable::Paint(juce::Graphics& g)
{
    if (IsInvisible())
        return;
    juce::Graphics::ScopedSaveState state(g);
    juce::GlyphArrangement glyphs;
    LayOutOneLine(glyphs, GetFont(), GetDisplayText(), GetPaintRectangle(), GetJustification(), GetEllipsize());
    g.setColour(GetColour());
    glyphs.draw(g);
}

int TextDrawable::GetJustificationFromAttribute(const std::string& text, const std::string& drawableName)
{
    bool consumed = false;
    const long number = DrawableXML::ReadLeadingInteger(text, consumed);
    if (number != 0)
        return static_cast<int>(number);
    if (consumed)
        return 0;
    if (text.empty() || text.size() > 2)
        HALVORN_THROW("Bad justification type for drawable " + drawableName + Quoted(text));

    int flags = 0;
    int horizontal = 0;
    int vertical = 0;
    for (const char character : text)
    {
        switch (AsciiLower(character))
        {
        case 'l': flags |= juce::Justification::left; ++horizontal; break;
        case 'r': flags |= juce::Justification::right; ++horizontal; break;
        case 'j': flags |= juce::Justification::horizontallyJustified; ++horizontal; break;
        case 't': flags |= juce::Justification::top; ++vertical; break;
        case 'b': flags |= juce::Justification::bottom; ++vertical; break;
        case 'c': break;
        default:
            HALVORN_THROW("Unknown justification flag '" + std::string(1, character) + "' for drawable " +
                          drawableName + Quoted(text));
        }
    }
    if (horizontal > 1)
        HALVORN_THROW("2 horizontal flags in justification type for drawable " + drawableName + Quoted(text));
    if (vertical > 1)
        HALVORN_THROW("2 vertical flags in justification type for drawable " + drawableName + Quoted(text));
    if (horizontal == 0)
        flags |= juce::Justification::horizontallyCentred;
    if (vertical == 0)
        flags |= juce::Justification::verticallyCentred;
    return flags;
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
