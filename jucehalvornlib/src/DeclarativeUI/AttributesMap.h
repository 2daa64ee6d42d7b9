#pragma once

#include "DeclarativeUI/AttributeAccessors.h"
#include "DeclarativeUI/AttributeEntry.h"
#include "math/DoubleConstantTable.h"

#include <tsl/robin_map.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

/**
 * The attribute table of one class: attribute name -> AttributeEntry (declared type, default,
 * getter, setter, optional parser, flags). It is the run-time reflection of widgets and drawable
 * parts: generic code reads and writes any attribute of any object by name through the table of
 * the object's class (AttributesHolder::GetAttributesMap).
 *
 * A class builds its table once, in a function-local static of its GetAttributesMap, from its base
 * class's table plus its own definitions:
 *
 *     const AttributesMap& Knob::GetAttributesMap() const
 *     {
 *         static const AttributesMap map = AttributesMap("knob", Widget::GetAttributesMap())
 *                                              .DefReadWrite("steps", &Knob::mSteps, 0)
 *                                              .DefConstant("type", AttributeValue::Reference(kKnobType));
 *         return map;
 *     }
 *
 * Every definition writes its entry under its name, replacing an entry of that name (inherited or
 * not), and returns the table so that definitions chain. Once built a table is only read, by any
 * number of threads; it holds no per-object state. The map has no order: enumeration follows the
 * hash table. Lookups take a string view and build no key string.
 */
class AttributesMap
{
    using Entries = tsl::robin_map<std::string, AttributeEntry, TransparentStringHash, std::equal_to<>>;

public:
    using const_iterator = Entries::const_iterator;

    /** An empty table (for a class at the root of a hierarchy). */
    explicit AttributesMap(std::string_view name);
    /** A table holding a copy of every entry of `base`. */
    AttributesMap(std::string_view name, const AttributesMap& base);

    /** The lower-case name of the class whose table this is ("smartcomponent", "button"...). */
    const std::string& GetName() const { return mName; }

    // ---- Building ----------------------------------------------------------------------------

    /**
     * An attribute stored in a data member. Type from the member's type; the default converted to
     * it (an int default of an unsigned member becomes an unsigned value, a float a double, a text
     * literal owned text; a default the member cannot hold throws the conversion's exception).
     * Reading gives the member (a std::string member as a reference to it, tag 5). Writing converts
     * the value with the member type's conversion, does nothing when it equals the member, and
     * otherwise stores it and tells MemberAttributeChanged (a toolkit component repaints).
     */
    template <typename Class, typename Member, typename Default>
    AttributesMap& DefReadWrite(std::string_view name, Member Class::*member, Default defaultValue)
    {
        return DefEntry(name, MakeMemberEntry(member, defaultValue));
    }

    /** DefReadWrite with a parser made by WrapParser from `parse`. */
    template <typename Class, typename Member, typename Default, typename Parse>
    AttributesMap& DefReadWrite(std::string_view name, Member Class::*member, Default defaultValue, Parse parse)
    {
        AttributeEntry entry = MakeMemberEntry(member, defaultValue);
        entry.mParser = WrapParser(std::move(parse));
        return DefEntry(name, std::move(entry));
    }

    /**
     * An attribute reached through a getter and a setter (from WrapGetter and WrapSetter); the
     * type is that of the default's value.
     */
    template <typename Default>
    AttributesMap& Def(std::string_view name, AttributeGetter getter, AttributeSetter setter, Default defaultValue,
                       AttributeFlags flags = AttributeFlags::None)
    {
        AttributeEntry entry;
        entry.mDefault = AttributeValueTraits<Default>::ToValue(defaultValue);
        entry.mType = entry.mDefault.GetType();
        entry.mGetter = std::move(getter);
        entry.mSetter = std::move(setter);
        entry.mFlags = flags;
        return DefEntry(name, std::move(entry));
    }

    /**
     * One forwarding entry, named prefix + name, for every entry of `inner` (the table of the
     * member's class), with that entry's type, default, parser and flags. Its getter and setter
     * take the member object of the holder's Outer object, ask it for its own table and call the
     * entry of that name there: resolved at every access, so a member of a more derived class
     * answers with its own definitions, and a name its table lacks throws GetAttribute's
     * std::out_of_range at that time.
     */
    template <typename Outer, typename Inner>
    AttributesMap& DefSubMap(std::string_view prefix, Inner Outer::*member, const AttributesMap& inner)
    {
        static_assert(std::is_base_of_v<AttributesHolder, Inner>, "the member must have an attribute table");
        return DefForwarding(
            prefix, inner,
            [member](const AttributesHolder& holder) -> const AttributesHolder&
            { return HolderAs<Outer>(holder).*member; },
            [member](AttributesHolder& holder) -> AttributesHolder& { return HolderAs<Outer>(holder).*member; });
    }

    /**
     * A read-only, not-copied attribute whose value is fixed (a slider's "type" refers to a
     * static string this way). Its type is the value's; its setter does nothing.
     */
    AttributesMap& DefConstant(std::string_view name, AttributeValue value);

    /**
     * An image of a smart component, kept in its image table under `name` as the role: String,
     * default empty, flag Image. Reading gives the text stored under the role (empty when none);
     * writing stores the value's text with SmartComponent::SetImage. A holder that is not a smart
     * component throws std::bad_cast, a value that is not text the text conversion's exception.
     */
    AttributesMap& DefImage(std::string_view name);

    /** Writes a complete entry under `name`, replacing any entry of that name. */
    AttributesMap& DefEntry(std::string_view name, AttributeEntry entry);

    // ---- Wrapping accessors --------------------------------------------------------------------

    /**
     * A getter from a const member function without arguments, or from a callable that takes the
     * class by const reference. The result becomes a value: bool tag 0, signed integers and
     * signed enumerations tag 1, unsigned ones tag 2, float and double tag 3, a std::string by
     * value tag 4, a const std::string& tag 5 (the object's string, no copy), a colour tag 6.
     */
    template <typename MemberFunction>
    static AttributeGetter WrapGetter(MemberFunction getter, member_function_pointer_tag)
    {
        using Traits = MemberFunctionTraits<MemberFunction>;
        static_assert(Traits::kConst && std::tuple_size_v<typename Traits::Arguments> == 0,
                      "a getter is a const member function without arguments");
        using Class = typename Traits::Class;
        return [getter](const AttributesHolder& holder)
        { return ResultToAttributeValue((HolderAs<Class>(holder).*getter)()); };
    }

    template <typename Callable>
    static AttributeGetter WrapGetter(Callable getter, classic_function_tag)
    {
        using Class = CallableClass<Callable>;
        return [getter](const AttributesHolder& holder)
        { return ResultToAttributeValue(getter(HolderAs<Class>(holder))); };
    }

    /**
     * A setter from a member function with one parameter, or from a callable taking the class by
     * reference and one value. The value is converted to the parameter's type with that type's
     * conversion (bool, int, unsigned, 64-bit integers, float, double, texts, colours; enumerations
     * through the int conversion) before the function is called, so a refused value changes nothing.
     */
    template <typename MemberFunction>
    static AttributeSetter WrapSetter(MemberFunction setter, member_function_pointer_tag)
    {
        using Traits = MemberFunctionTraits<MemberFunction>;
        static_assert(std::tuple_size_v<typename Traits::Arguments> == 1, "a setter takes one value");
        using Class = typename Traits::Class;
        using Parameter = std::tuple_element_t<0, typename Traits::Arguments>;
        return [setter](AttributesHolder& holder, const AttributeValue& value)
        {
            Class& object = HolderAs<Class>(holder);
            (object.*setter)(ParameterFromValue<Parameter>(value));
        };
    }

    template <typename Callable>
    static AttributeSetter WrapSetter(Callable setter, classic_function_tag)
    {
        using Arguments = typename CallableTraits<Callable>::Arguments;
        static_assert(std::tuple_size_v<Arguments> == 2, "a setter takes the object and one value");
        using Class = CallableClass<Callable>;
        using Parameter = std::tuple_element_t<1, Arguments>;
        return [setter](AttributesHolder& holder, const AttributeValue& value)
        {
            // The holder first, as in every setter: a holder of another class is refused whatever the value.
            Class& object = HolderAs<Class>(holder);
            setter(object, ParameterFromValue<Parameter>(value));
        };
    }

    /**
     * A parser from a parse function of (text, context) or of (text) only (use_two_strings); the
     * result becomes a value as a getter's does, texts always owned.
     */
    template <typename Parse>
    static AttributeParser WrapParser(Parse parse)
    {
        return [parse](const std::string& text, const std::string& context) -> AttributeValue
        {
            if constexpr (use_two_strings<Parse>::value)
                return ParseResultToAttributeValue(parse(text, context));
            else
                return ParseResultToAttributeValue(parse(text));
        };
    }

    // ---- Using ---------------------------------------------------------------------------------

    /** The entry of that name; a missing name throws std::out_of_range "attribute " + name + " not found.". */
    const AttributeEntry& GetAttribute(std::string_view name) const;

    /** The entry of that name, or null. */
    const AttributeEntry* FindAttribute(std::string_view name) const;

    size_t size() const { return mEntries.size(); }
    /** Every (name, entry) pair, in the hash table's order. */
    const_iterator begin() const { return mEntries.cbegin(); }
    const_iterator end() const { return mEntries.cend(); }

private:
    using InnerReader = std::function<const AttributesHolder&(const AttributesHolder&)>;
    using InnerWriter = std::function<AttributesHolder&(AttributesHolder&)>;

    AttributesMap& DefForwarding(std::string_view prefix, const AttributesMap& inner, InnerReader reader,
                                 InnerWriter writer);

    template <typename Class, typename Member, typename Default>
    static AttributeEntry MakeMemberEntry(Member Class::*member, const Default& defaultValue)
    {
        static_assert(!std::is_function_v<Member>, "member functions go through Def, WrapGetter and WrapSetter");
        using Traits = AttributeValueTraits<Member>;
        AttributeEntry entry;
        entry.mType = Traits::kType;
        // Through the member's own type, so the default has exactly the alternative the getter gives.
        entry.mDefault =
            Traits::ToValue(Member(Traits::FromValue(AttributeValueTraits<Default>::ToValue(defaultValue))));
        entry.mGetter = [member](const AttributesHolder& holder)
        { return ResultToAttributeValue(HolderAs<Class>(holder).*member); };
        entry.mSetter = [member](AttributesHolder& holder, const AttributeValue& value)
        {
            Class& object = HolderAs<Class>(holder);
            decltype(auto) converted = Traits::FromValue(value);
            if (object.*member == converted)
                return;
            object.*member = converted;
            MemberAttributeChanged<Class>::Notify(object);
        };
        return entry;
    }

    std::string mName;
    Entries mEntries;
};

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
