#pragma once

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace Halvorn::XMLUtils
{

/** Whether a RapidXML node or attribute has exactly `name` (same length, same bytes). */
template <typename Item>
bool HasName(const Item& item, std::string_view name)
{
    return std::string_view(item.name(), item.name_size()) == name;
}

/**
 * The child nodes (or attributes) of one element that carry one name, in document order; an empty
 * name matches every item, of any kind. The range copies the name and reads the tree lazily; it
 * changes nothing. Valid while the document lives and is not changed; one thread at a time.
 */
template <typename Item, Item* (Item::*Next)(const char*, size_t, bool) const>
class XmlItemRange
{
public:
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Item*;
        using difference_type = std::ptrdiff_t;
        using pointer = Item* const*;
        using reference = Item* const&;

        Iterator() = default;
        Iterator(Item* item, const std::string* name) : mItem(item), mName(name) {}

        Item* operator*() const { return mItem; }
        Item* operator->() const { return mItem; }
        Iterator& operator++()
        {
            do
                mItem = (mItem->*Next)(nullptr, 0, true);
            while (mItem != nullptr && !mName->empty() && !HasName(*mItem, *mName));
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iterator& other) const { return mItem == other.mItem; }

    private:
        Item* mItem = nullptr;
        const std::string* mName = nullptr;
    };

    XmlItemRange(Item* first, std::string_view name) : mFirst(first), mName(name) {}

    Iterator begin() const { return Iterator(mFirst, &mName); }
    Iterator end() const { return Iterator(nullptr, &mName); }
    bool empty() const { return mFirst == nullptr; }
    /** The first matching item, or null. */
    Item* front() const { return mFirst; }
    const std::string& GetName() const { return mName; }

private:
    Item* mFirst;
    std::string mName;
};

using ChildNodeRange = XmlItemRange<rapidxml::xml_node<char>, &rapidxml::xml_node<char>::next_sibling>;
using AttributeRange = XmlItemRange<rapidxml::xml_attribute<char>, &rapidxml::xml_attribute<char>::next_attribute>;

/**
 * The children of `node` named `name` (all children, of any kind, when `name` is empty).
 * A null node or no match gives an empty range. Never fails.
 */
inline ChildNodeRange GetChildNodes(const rapidxml::xml_node<char>* node, std::string_view name)
{
    rapidxml::xml_node<char>* first = node != nullptr ? node->first_node() : nullptr;
    while (first != nullptr && !name.empty() && !HasName(*first, name))
        first = first->next_sibling();
    return ChildNodeRange(first, name);
}

/**
 * The attributes of `node` named `name` (all attributes when `name` is empty).
 * A null node or no match gives an empty range. Never fails.
 */
inline AttributeRange GetAttributes(const rapidxml::xml_node<char>* node, std::string_view name)
{
    rapidxml::xml_attribute<char>* first = node != nullptr ? node->first_attribute() : nullptr;
    while (first != nullptr && !name.empty() && !HasName(*first, name))
        first = first->next_attribute();
    return AttributeRange(first, name);
}

/** The first attribute of `node` named exactly `name`, or null. */
inline rapidxml::xml_attribute<char>* FindAttribute(const rapidxml::xml_node<char>* node, std::string_view name)
{
    return GetAttributes(node, name).front();
}

} // namespace Halvorn::XMLUtils
