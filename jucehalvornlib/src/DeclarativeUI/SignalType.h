#pragma once

#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

/**
 * The closed set of signatures that signals and slots can have, all returning nothing. The values
 * are written into GUI descriptions' logs and compared across the code, so they never change: the
 * double kinds come after the string kinds, and (string, double) is last.
 */
enum SignalType : int32_t
{
    e_void_void = 0,
    e_void_int = 1,
    e_void_int_int = 2,
    e_void_int_int_int = 3,
    e_void_int_float = 4,
    e_void_string = 5,
    e_void_string_string = 6,
    e_void_string_int = 7,
    e_void_string_int_int = 8,
    e_void_double = 9,
    e_void_double_double = 10,
    e_void_double_int = 11,
    e_void_string_double = 12,
    /** Has no signature: no signal or slot carries it, and the connector refuses it. */
    e_void_bytes = 13,
};

/** Kinds 0 to kConnectableSignalTypes - 1 can be registered and connected. */
constexpr int32_t kConnectableSignalTypes = 13;

/** Whether `type` is one of the kinds that have a signature. */
constexpr bool IsConnectable(SignalType type)
{
    return type >= 0 && type < kConnectableSignalTypes;
}

/** The kind's name as messages write it ("e_void_int"); "unknown signal type" outside 0 to 13. Any thread. */
const char* SignalTypeName(SignalType type);

/** The signal object of a signature: the library's default combiner, groups, slot function and mutex. */
template <typename Sig>
using Signal = boost::signals2::signal<Sig>;

/** The callable of a slot of a signature. */
template <typename Sig>
using SlotFunction = std::function<Sig>;

/**
 * Signature -> kind, defined only for the thirteen signatures of the table, so that a signal or a
 * slot of any other signature does not compile.
 */
template <typename Sig>
struct SignatureKind;

/** Kind -> signature, the inverse of SignatureKind. */
template <SignalType Type>
struct KindSignature;

#define HALVORN_DUI_SIGNATURE(kind, ...)                                                                               \
    template <>                                                                                                        \
    struct SignatureKind<void(__VA_ARGS__)>                                                                            \
    {                                                                                                                  \
        static constexpr SignalType value = kind;                                                                      \
    };                                                                                                                 \
    template <>                                                                                                        \
    struct KindSignature<kind>                                                                                         \
    {                                                                                                                  \
        using type = void(__VA_ARGS__);                                                                                \
    };

HALVORN_DUI_SIGNATURE(e_void_void)
HALVORN_DUI_SIGNATURE(e_void_int, int)
HALVORN_DUI_SIGNATURE(e_void_int_int, int, int)
HALVORN_DUI_SIGNATURE(e_void_int_int_int, int, int, int)
HALVORN_DUI_SIGNATURE(e_void_int_float, int, float)
HALVORN_DUI_SIGNATURE(e_void_string, const std::string&)
HALVORN_DUI_SIGNATURE(e_void_string_string, const std::string&, const std::string&)
HALVORN_DUI_SIGNATURE(e_void_string_int, const std::string&, int)
HALVORN_DUI_SIGNATURE(e_void_string_int_int, const std::string&, int, int)
HALVORN_DUI_SIGNATURE(e_void_double, double)
HALVORN_DUI_SIGNATURE(e_void_double_double, double, double)
HALVORN_DUI_SIGNATURE(e_void_double_int, double, int)
HALVORN_DUI_SIGNATURE(e_void_string_double, const std::string&, double)

#undef HALVORN_DUI_SIGNATURE

template <typename Sig>
inline constexpr SignalType kSignatureKind = SignatureKind<Sig>::value;

template <SignalType Type>
using SignatureOf = typename KindSignature<Type>::type;

/**
 * Calls X(kind) for each connectable kind in ascending order: the lists of explicit
 * instantiations are written once from it.
 */
#define HALVORN_DUI_FOR_EACH_SIGNAL_TYPE(X)                                                                            \
    X(e_void_void)                                                                                                     \
    X(e_void_int)                                                                                                      \
    X(e_void_int_int)                                                                                                  \
    X(e_void_int_int_int)                                                                                              \
    X(e_void_int_float)                                                                                                \
    X(e_void_string)                                                                                                   \
    X(e_void_string_string)                                                                                            \
    X(e_void_string_int)                                                                                               \
    X(e_void_string_int_int)                                                                                           \
    X(e_void_double)                                                                                                   \
    X(e_void_double_double)                                                                                            \
    X(e_void_double_int)                                                                                               \
    X(e_void_string_double)

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
