#pragma once

#include "DeclarativeUI/AttributeValueTraits.h"
#include "DeclarativeUI/AttributesHolder.h"

#include <string>
#include <tuple>
#include <type_traits>

namespace juce
{
class Component;
}

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

/** Selects the WrapGetter / WrapSetter form for a pointer to a member function. */
struct member_function_pointer_tag
{
};

/** Selects the WrapGetter / WrapSetter form for a callable that takes the object as its first argument. */
struct classic_function_tag
{
};

/**
 * The object of class Class behind a holder. Always a checked dynamic cast: a down-cast for
 * classes derived from AttributesHolder, a cross-cast for the others (feature mixins, the toolkit
 * component), so a holder of another class throws std::bad_cast instead of being misread.
 */
template <typename Class>
const Class& HolderAs(const AttributesHolder& holder)
{
    return dynamic_cast<const Class&>(holder);
}

template <typename Class>
Class& HolderAs(AttributesHolder& holder)
{
    return dynamic_cast<Class&>(holder);
}

/**
 * What a member attribute's setter does after it stored a changed value: a toolkit component
 * repaints itself whole, other classes do nothing. Specialise it for a class that wants another
 * notice; it is never called for an unchanged value.
 */
template <typename Class>
struct MemberAttributeChanged
{
    static void Notify([[maybe_unused]] Class& object)
    {
        if constexpr (std::is_base_of_v<juce::Component, Class>)
            object.repaint();
    }
};

/** The parts of a pointer-to-member-function type that the wrappers need. */
template <typename Function>
struct MemberFunctionTraits;

template <typename C, typename R, typename... A>
struct MemberFunctionTraits<R (C::*)(A...)>
{
    using Class = C;
    using Arguments = std::tuple<A...>;
    static constexpr bool kConst = false;
};

template <typename C, typename R, typename... A>
struct MemberFunctionTraits<R (C::*)(A...) noexcept> : MemberFunctionTraits<R (C::*)(A...)>
{
};

template <typename C, typename R, typename... A>
struct MemberFunctionTraits<R (C::*)(A...) const> : MemberFunctionTraits<R (C::*)(A...)>
{
    static constexpr bool kConst = true;
};

template <typename C, typename R, typename... A>
struct MemberFunctionTraits<R (C::*)(A...) const noexcept> : MemberFunctionTraits<R (C::*)(A...) const>
{
};

/** The argument types of a function pointer or of a class with one (non-template) call operator. */
template <typename Callable>
struct CallableTraits : CallableTraits<decltype(&Callable::operator())>
{
};

template <typename R, typename... A>
struct CallableTraits<R (*)(A...)>
{
    using Arguments = std::tuple<A...>;
};

template <typename R, typename... A>
struct CallableTraits<R (*)(A...) noexcept> : CallableTraits<R (*)(A...)>
{
};

template <typename L, typename R, typename... A>
struct CallableTraits<R (L::*)(A...) const> : CallableTraits<R (*)(A...)>
{
};

template <typename L, typename R, typename... A>
struct CallableTraits<R (L::*)(A...) const noexcept> : CallableTraits<R (*)(A...)>
{
};

/** The class a callable works on: its first parameter without reference and const. */
template <typename Callable>
using CallableClass = std::remove_cvref_t<std::tuple_element_t<0, typename CallableTraits<Callable>::Arguments>>;

/** The argument that a setter parameter of type Parameter receives for `value` (a reference where it can). */
template <typename Parameter>
decltype(auto) ParameterFromValue(const AttributeValue& value)
{
    return AttributeValueTraits<std::remove_cvref_t<Parameter>>::FromValue(value);
}

/**
 * Tells the two forms of parse function apart: (text, context) when true, (text) when false.
 * The one-string form ignores the context.
 */
template <typename Parse>
struct use_two_strings : std::bool_constant<std::is_invocable_v<const Parse&, const std::string&, const std::string&>>
{
};

/** A parse result as a value. Always owned: nothing guarantees that a text a parser refers to outlives the value. */
template <typename Result>
AttributeValue ParseResultToAttributeValue(const Result& result)
{
    return AttributeValueTraits<Result>::ToValue(result);
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
