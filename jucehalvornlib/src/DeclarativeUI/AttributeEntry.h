#pragma once

#include "DeclarativeUI/AttributeValue.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

class AttributesHolder;

/** The flags of an attribute entry, a 32-bit set. */
enum class AttributeFlags : uint32_t
{
    None = 0,
    /** Generic writers (the attribute-setting slots, the component flasher) must not call the setter. */
    ReadOnly = 1,
    /** CopyAttributes skips the entry. */
    NotCopied = 2,
    /** An image of a smart component, kept under the attribute's name as its role. */
    Image = 4,
};

constexpr AttributeFlags operator|(AttributeFlags a, AttributeFlags b)
{
    return static_cast<AttributeFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

constexpr AttributeFlags operator&(AttributeFlags a, AttributeFlags b)
{
    return static_cast<AttributeFlags>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}

/** Whether `flags` holds every flag of `wanted`. */
constexpr bool HasFlags(AttributeFlags flags, AttributeFlags wanted)
{
    return (flags & wanted) == wanted;
}

/** Reads an attribute of the object behind the holder. */
using AttributeGetter = std::function<AttributeValue(const AttributesHolder&)>;
/** Writes an attribute of the object behind the holder; throws, changing nothing, for a value it cannot take. */
using AttributeSetter = std::function<void(AttributesHolder&, const AttributeValue&)>;
/** Turns an attribute text into a value; the context is what the parse error message begins with. */
using AttributeParser = std::function<AttributeValue(const std::string& text, const std::string& context)>;

/**
 * One row of an attribute table. The callables are owned and copied with the entry; calling an
 * empty one throws std::bad_function_call. Getters and setters of a class reached by a cross-cast
 * throw std::bad_cast for a holder of another class.
 */
struct AttributeEntry
{
    AttributeType mType = AttributeType::Bool;
    /** The declared default, of the entry's type. */
    AttributeValue mDefault = false;
    AttributeGetter mGetter;
    AttributeSetter mSetter;
    /** Empty for most entries. */
    AttributeParser mParser;
    AttributeFlags mFlags = AttributeFlags::None;

    bool IsReadOnly() const { return HasFlags(mFlags, AttributeFlags::ReadOnly); }
    bool IsCopied() const { return !HasFlags(mFlags, AttributeFlags::NotCopied); }
    bool IsImage() const { return HasFlags(mFlags, AttributeFlags::Image); }
};

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
