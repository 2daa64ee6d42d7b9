#pragma once

#include "Preset/PresetData.h"

#include <string>

namespace Halvorn::JuceHalvornLib
{

/**
 * What the preset code uses of the preset database and its browser filters, until the database
 * module provides them: the log text of a preset identity and the validity test of names typed by
 * the user, with its messages. Pure functions; any thread.
 *
 * The file path of a database row is asked of the preset browser controller
 * (IPresetBrowserController::GetPresetFilePathFromDatabase), which owns the database.
 */
namespace PresetInfo
{

/** Codes of CheckUserNameValidity. */
enum NameValidity : int
{
    kNameValid = 0,
    kNameEmpty = 1,
    kNameSpaceAtEnd = 2,
    kNameDotAtEnd = 3,
    /** Given by the database module's list of reserved words; not detected here. */
    kNameReserved = 4,
};

/** The one-line description of a preset identity used in log lines (PresetLogText). */
inline std::string ToString(const PresetDataId& id)
{
    return PresetLogText(id);
}

/** 0 valid, 1 empty, 2 starts or ends with a space, 3 starts or ends with a dot. */
inline int CheckUserNameValidity(const std::string& name)
{
    if (name.empty())
        return kNameEmpty;
    if (name.front() == ' ' || name.back() == ' ')
        return kNameSpaceAtEnd;
    if (name.front() == '.' || name.back() == '.')
        return kNameDotAtEnd;
    return kNameValid;
}

/** The user message for a non-zero code; `kind` is "bank", "preset" or empty. Empty for 0. */
inline std::string GetNameValidityMessage(const std::string& kind, int code)
{
    const std::string start = "This " + kind;
    switch (code)
    {
    case kNameValid:
        return {};
    case kNameEmpty:
        return start + " name cannot be empty.";
    case kNameSpaceAtEnd:
        return start + " name cannot start or end with a space.";
    case kNameDotAtEnd:
        return start + " name cannot start or end with a dot.";
    case kNameReserved:
        return start + " name cannot be used because it's reserved by the system.";
    default:
        return start + " name is not allowed.";
    }
}

} // namespace PresetInfo

} // namespace Halvorn::JuceHalvornLib
