#pragma once

#include "xml_tools/XmlTools.h"

#include <functional>
#include <string_view>

namespace Halvorn
{
class BasicShared;
}

namespace Halvorn::WrapperLib
{

/**
 * Walks the child elements of a node in document order, carrying out the declarative XML's control
 * elements (for, with, array, replace, if, constant, template, message) on the build context's
 * constants, and hands every remaining element to a callback. The declarative UI builder provides
 * the full walker; MinimalChildNodeWalker serves until then. The build thread only.
 */
class IChildNodeWalker
{
public:
    /** Mode bits. */
    enum Mode : unsigned
    {
        /** Numeric loop and array values are also set as double constants. */
        kSetDoubleConstants = 1,
        /** Each titled for/array is timed. */
        kTimeLoops = 2,
        /** array, replace and group are refused. */
        kRefuseArrays = 4,
    };

    virtual ~IChildNodeWalker() = default;

    /**
     * Calls `callback` for each resulting child element; with a non-empty `filter` only for elements
     * of that name. Exceptions from the expansion and from the callback propagate (CException).
     */
    virtual void ProcessChildNodes(const XmlNode& node, BasicShared& context, std::string_view filter,
                                   const std::function<void(XmlNode&)>& callback, unsigned mode) = 0;

protected:
    IChildNodeWalker() = default;
};

} // namespace Halvorn::WrapperLib
