#pragma once

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

class AttributesMap;

/**
 * The base of every object that has an attribute table (every drawable part, and through its
 * drawable base every smart component): generic code reads and writes its attributes by name
 * through the table of its most derived class. The getters and setters of a table receive the
 * holder and reach the object they work on from it. Message thread, like the objects themselves.
 */
class AttributesHolder
{
public:
    virtual ~AttributesHolder() = default;

    /** The table of the object's most derived class: built once per class, never changed, never null. */
    virtual const AttributesMap& GetAttributesMap() const = 0;

protected:
    AttributesHolder() = default;
    AttributesHolder(const AttributesHolder&) = default;
    AttributesHolder& operator=(const AttributesHolder&) = default;
};

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
