#pragma once

#include "DeclarativeUI/IDrawable.h"

#include <optional>
#include <string>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

class AttributesMap;

/**
 * The text of a composite drawable: one line laid out in its place (attributes "text-x", "text-y",
 * "text-w", "text-h"), justified, cut to the width and ended with an ellipsis when asked. Every value
 * is inherited from the parent text part while unset; the font size is stored unscaled and
 * multiplied by the UI scale. Wrapped and fitted lines, rotation, glow and character spacing join it
 * with the rest of the text support: their modes are read and kept, and such texts paint as one
 * line for now. Message thread.
 */
class TextDrawable : public IDrawable
{
public:
    enum class CaseMode : int
    {
        None = 0,
        Upper = 1,
        Lower = 2,
        Title = 3,
    };

    enum class LineMode : int
    {
        Single = 0,
        Multiline = 1,
        Fitted = 2,
    };

    static constexpr float kDefaultFontSize = 14.0f;
    /** Centred both ways. */
    static constexpr int kDefaultJustification = 36;

    TextDrawable() = default;
    explicit TextDrawable(std::string name) : IDrawable(std::move(name)) {}
    TextDrawable(const TextDrawable&) = default;
    TextDrawable& operator=(const TextDrawable&) = default;
    ~TextDrawable() override = default;

    /**
     * The table "text-drawable": "text", "text-ellipsize", "text-fontsize" (scaled), "text-color",
     * "text-justify" (parsed), "text-multiline", "text-fitted", "text-uppercase", "text-lowercase",
     * "text-titlecase", "text-underline". Getters give resolved values.
     */
    const AttributesMap& GetAttributesMap() const override;
    static const AttributesMap& Table();

    /** Paints the one-line text in its place; nothing when IsInvisible. */
    void Paint(juce::Graphics& g) override;

    /**
     * Reads prefix + "text", "text-ellipsize", "text-fontsize", "text-color", "text-justify",
     * "text-multiline" / "text-fitted", "text-uppercase" / "text-lowercase" / "text-titlecase",
     * "text-underline", then (with readPosition) the place from prefix + "text-x"... An absent text,
     * ellipsis, size, colour or underline is unset; an absent justification, line mode or case mode
     * stays as it was. Exclusive modes set together throw CException.
     */
    void LoadFromXML(const XmlNode* node, const XmlNode* styleNode, BasicShared& shared, std::string_view prefix,
                     bool readPosition) override;

    void SetParent(IDrawable* parent) override;
    TextDrawable* GetParent() const override { return static_cast<TextDrawable*>(mParent); }

    /** Whether nothing would be painted: empty text, a scaled font size of 0 or less, or a colour with alpha 0. */
    bool IsInvisible() const;

    /** The resolved font (the toolkit's default at 14 when none is set) at the resolved size times the scale, underlined when asked. */
    juce::Font GetFont() const;
    /** The resolved text with the case mode applied (ASCII, byte by byte). */
    std::string GetDisplayText() const;
    /** The size of the laid-out display text; zero for an empty text. */
    juce::Rectangle<float> GetTextBounds(const std::string& text, bool allowEllipsis) const;

    /** The text of the nearest part that has one; empty when none has. */
    std::string GetText() const;
    bool HasOwnText() const { return mText.has_value(); }
    void SetText(std::string_view text);

    bool GetEllipsize() const;
    void SetEllipsize(bool ellipsize) { StoreAndNotify(mEllipsize, ellipsize); }

    /** Own font (shared by reference count with whoever else holds it). */
    const std::optional<juce::Font>& GetOwnFont() const { return mFont; }
    void SetFont(const juce::Font& font);

    /** Resolved size times the scale; 14 times the scale when none is set. */
    float GetFontSize() const;
    /** Stores `size` divided by the scale. */
    void SetFontSize(float size);
    void SetUnscaledFontSize(float size) { StoreAndNotify(mFontSize, size); }

    bool GetUnderline() const;
    void SetUnderline(bool underline) { StoreAndNotify(mUnderline, underline); }

    /** Resolved colour; transparent black when none is set. */
    juce::Colour GetColour() const;
    bool HasOwnColour() const { return mColour.has_value(); }
    void SetColour(juce::Colour colour) { StoreAndNotify(mColour, colour); }

    /** Resolved justification flags (juce::Justification); 36 when none is set. */
    int GetJustification() const;
    void SetJustification(int flags) { StoreAndNotify(mJustification, flags); }

    CaseMode GetCaseMode() const;
    void SetCaseMode(CaseMode mode) { StoreAndNotify(mCaseMode, mode); }

    LineMode GetLineMode() const;
    void SetLineMode(LineMode mode) { StoreAndNotify(mLineMode, mode); }

    /**
     * Justification flags from an attribute text: a leading integer in automatic base, else one or
     * two of the letters l, r, j (horizontal), t, b (vertical) and c (centre), case-insensitive; a
     * missing direction is centred. Errors throw CException naming the drawable.
     */
    static int GetJustificationFromAttribute(const std::string& text, const std::string& drawableName);

private:
    std::optional<std::string> mText;
    std::optional<bool> mEllipsize;
    std::optional<juce::Font> mFont;
    std::optional<float> mFontSize;
    std::optional<bool> mUnderline;
    std::optional<juce::Colour> mColour;
    std::optional<int> mJustification;
    std::optional<CaseMode> mCaseMode;
    std::optional<LineMode> mLineMode;
};

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
