#pragma once

#include "DeclarativeUI/AttributesHolder.h"
#include "xml_tools/XmlTools.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <string>
#include <string_view>

namespace Halvorn
{
class BasicShared;
}

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

struct HalvornContext;

/**
 * A paintable element of a widget's look: a fill, an outline, a text, or the composite drawable
 * (ADrawable) made of those. Every styling value is optional: unset values come from the parent
 * drawable (the same part of the enclosing widget's drawable), so a value set on a widget restyles
 * every descendant that leaves it unset.
 *
 * Geometry: the area is the rectangle the drawable lives in (normally its component's local
 * bounds); the drawable's own place in it is kept as fractions of the nearest area (relative area),
 * or in pixels while no area with a positive size is known (pending area). Places and paint
 * rectangles are in the area's space with the origin at (0, 0).
 *
 * The parent, the repaint handler and the render context are plain pointers to objects that the
 * owner keeps alive longer than the drawable. Message thread; no locks.
 */
class IDrawable : public AttributesHolder
{
public:
    /** The owner that repaints when a value of one of its drawables changes (a smart component). */
    class RepaintHandler
    {
    public:
        virtual ~RepaintHandler() = default;
        /** `changed` (a drawable or one of its parts) got a new value. Must not throw. */
        virtual void OnDrawableChanged(IDrawable& changed) = 0;
    };

    using Rectangle = juce::Rectangle<float>;

    IDrawable() = default;
    explicit IDrawable(std::string name) : mName(std::move(name)) {}
    ~IDrawable() override = default;

    /** Paints the drawable into `g`, in its area's coordinates. Never throws for what it paints. */
    virtual void Paint(juce::Graphics& g) = 0;

    /**
     * Reads the drawable's values from the attributes prefix + name of `node`, each looked up on the
     * style node when the node lacks it; with `readPosition` also its place. Malformed values throw
     * CException (or the number conversions' standard exceptions); values read before stay.
     */
    virtual void LoadFromXML(const XmlNode* node, const XmlNode* styleNode, BasicShared& shared,
                             std::string_view prefix, bool readPosition) = 0;

    /**
     * Reads prefix + "x", "y", "w", "h" (numbers over the build's constants). None present changes
     * nothing; otherwise x and y default to 0, w and h to what remains of the nearest area, and the
     * rectangle goes through ResolveBounds.
     */
    virtual void LoadPosition(const XmlNode* node, const XmlNode* styleNode, BasicShared& shared,
                              std::string_view prefix);

    /** Stores the area; a pending place becomes relative to it (its empty width or height taking the area's). */
    virtual void SetBounds(Rectangle area);

    /** Stores `place` as fractions of the nearest area with a positive size, else in pixels as pending. */
    virtual void ResolveBounds(Rectangle place);

    virtual void SetParent(IDrawable* parent) { mParent = parent; }
    virtual IDrawable* GetParent() const { return mParent; }
    virtual void SetRenderContext(HalvornContext* context) { mRenderContext = context; }
    virtual void SetRepaintHandler(RepaintHandler* handler) { mRepaintHandler = handler; }

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }

    const std::optional<Rectangle>& GetOwnArea() const { return mArea; }
    const std::optional<Rectangle>& GetRelativeArea() const { return mRelativeArea; }
    const std::optional<Rectangle>& GetPendingArea() const { return mPendingArea; }

    /** The area of the nearest drawable in the chain (itself first) that has one; the zero rectangle otherwise. */
    Rectangle GetNearestArea() const;

    /**
     * Where the drawable paints: its pending place when it holds one, else the nearest relative area
     * (the whole, (0, 0, 1, 1), when none) scaled by the nearest area's size.
     */
    Rectangle GetPaintRectangle() const;

    /** The scale of the nearest render context in the chain (itself first); 1 without one. */
    float GetScale() const;

    /** The render context of the nearest drawable in the chain that has one, or null. */
    HalvornContext* FindRenderContext() const;

    /** Tells the nearest repaint handler in the chain (itself first) that this drawable changed. */
    void NotifyChanged();

protected:
    IDrawable(const IDrawable&) = default;
    IDrawable& operator=(const IDrawable&) = default;

    /** Stores `value` unless the slot already holds it; then notifies. Returns whether it changed. */
    template <typename Value>
    bool StoreAndNotify(std::optional<Value>& slot, const Value& value)
    {
        if (slot.has_value() && *slot == value)
            return false;
        slot = value;
        NotifyChanged();
        return true;
    }

    IDrawable* mParent = nullptr;
    RepaintHandler* mRepaintHandler = nullptr;
    HalvornContext* mRenderContext = nullptr;
    std::string mName;
    std::optional<Rectangle> mArea;
    std::optional<Rectangle> mRelativeArea;
    std::optional<Rectangle> mPendingArea;
};

/**
 * The nearest drawable of kind Kind in the chain from `start` (itself first, through GetParent)
 * whose optional `member` is set; null when none is.
 */
template <typename Kind, typename Value>
const Kind* FindSupplier(const Kind* start, std::optional<Value> Kind::*member)
{
    for (const Kind* drawable = start; drawable != nullptr; drawable = drawable->GetParent())
        if ((drawable->*member).has_value())
            return drawable;
    return nullptr;
}

/** The value of `member` on the nearest drawable of the chain that sets it, else `fallback`. */
template <typename Kind, typename Value>
Value Resolve(const Kind* start, std::optional<Value> Kind::*member, const Value& fallback)
{
    const Kind* supplier = FindSupplier(start, member);
    return supplier != nullptr ? *(supplier->*member) : fallback;
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
