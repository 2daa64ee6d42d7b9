#include "DeclarativeUI/SignalType.h"

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{

const char* SignalTypeName(SignalType type)
{
    switch (type)
    {
    case e_void_void:
        return "e_void_void";
    case e_void_int:
        return "e_void_int";
    case e_void_int_int:
        return "e_void_int_int";
    case e_void_int_int_int:
        return "e_void_int_int_int";
    case e_void_int_float:
        return "e_void_int_float";
    case e_void_string:
        return "e_void_string";
    case e_void_string_string:
        return "e_void_string_string";
    case e_void_string_int:
        return "e_void_string_int";
    case e_void_string_int_int:
        return "e_void_string_int_int";
    case e_void_double:
        return "e_void_double";
    case e_void_double_double:
        return "e_void_double_double";
    case e_void_double_int:
        return "e_void_double_int";
    case e_void_string_double:
        return "e_void_string_double";
    case e_void_bytes:
        return "e_void_bytes";
    }
    // A value read from elsewhere may lie outside the enumeration.
    return "unknown signal type";
}

} // namespace Halvorn::JuceHalvornLib::DeclarativeUI
