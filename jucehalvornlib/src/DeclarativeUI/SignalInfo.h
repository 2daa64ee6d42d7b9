#pragma once

#include "DeclarativeUI/SignalType.h"

#include <boost/any.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

/**
 * One entry of a signal or slot registry, and the copy that a lookup hands back. In a Signals
 * registry `value` holds a non-owning Signal<Sig>*, in a Slots registry the SlotFunction<Sig>
 * itself; Sig is always the signature of `type`.
 */
struct SignalInfo
{
    std::string name;
    SignalType type = e_void_void;
    boost::any value;
};

/** Hashes names as views, so that a lookup by a name it is given allocates nothing. */
struct SignalNameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view> {}(name); }
};

/** Name -> entry; names compare byte for byte, case-sensitive. */
using SignalInfoMap = std::unordered_map<std::string, SignalInfo, SignalNameHash, std::equal_to<>>;

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
