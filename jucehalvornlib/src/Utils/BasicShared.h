#pragma once

#include "math/DoubleConstantTable.h"
#include "xml_tools/ConstantExpansion.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace Halvorn::JuceHalvornLib::DeclarativeUI
{
class Signals;
class Slots;
} // namespace Halvorn::JuceHalvornLib::DeclarativeUI

namespace Halvorn
{

/** A colour constant: 32-bit ARGB. */
using ColourArgb = uint32_t;

/** Name -> colour constants, ordered by byte-wise comparison of the names. */
using ColourConstantMap = std::map<std::string, ColourArgb, std::less<>>;

/**
 * The constants context of one XML build (the editor GUI, the SysEx UI of a keyboard): string
 * constants, colour constants, double constants (the variables of every arithmetic expression in
 * an attribute) and the reference syntax of the string constants. Builders derive their own
 * context from it and own it for one build; it is used by one thread at a time.
 */
class BasicShared
{
public:
    BasicShared() = default;
    BasicShared(const BasicShared&) = delete;
    BasicShared& operator=(const BasicShared&) = delete;
    virtual ~BasicShared() = 0;

    /** The signal registry of the build's object named `name`, or null (some builders throw instead). */
    virtual JuceHalvornLib::DeclarativeUI::Signals* FindConnectorSource(const std::string& name) = 0;

    /** The slot registry of the build's object named `name`, or null (some builders throw instead). */
    virtual JuceHalvornLib::DeclarativeUI::Slots* FindConnectorDestination(const std::string& name) = 0;

    /**
     * `text` with its string-constant references expanded: "${name}" (ExpandVariables) when
     * mBracketSyntax is set, bare names replaced inside the text (ReplaceConstants) otherwise.
     * Throws CException for bracket-syntax errors. Builders may add forms of their own.
     */
    virtual std::string ExpandConstants(const std::string& text);

    StringConstantMap mStringConstants;
    ColourConstantMap mColourConstants;
    DoubleConstantTable mDoubleConstants;
    /** Set when the file declares syntax_version above 1: references are written "${name}". */
    bool mBracketSyntax = false;
};

} // namespace Halvorn
