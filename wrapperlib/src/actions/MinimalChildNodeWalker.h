#pragma once

#include "actions/IChildNodeWalker.h"

namespace Halvorn::WrapperLib
{

/**
 * The child walker used until the declarative UI builder provides its own: it carries out `for`
 * loops, `if` conditions, `with` blocks (text and number variables), arrays (`array` children and
 * nodes with `replace` or `group` children) and `message` lines over the constants of the build
 * context, skips `attribute` children, and hands every other element to the callback.
 *
 * Without the builder there is no component template map, so every `template:` element fails as an
 * unknown template, a colour variable of `with` fails (no colour parser), and titled loops are not
 * timed. The build thread only; keeps no state between calls.
 */
class MinimalChildNodeWalker : public IChildNodeWalker
{
public:
    void ProcessChildNodes(const XmlNode& node, BasicShared& context, std::string_view filter,
                           const std::function<void(XmlNode&)>& callback, unsigned mode) override;

private:
    void RunLoop(const XmlNode& forNode, BasicShared& context, std::string_view filter,
                 const std::function<void(XmlNode&)>& callback, unsigned mode);
    void RunCondition(const XmlNode& ifNode, BasicShared& context, std::string_view filter,
                      const std::function<void(XmlNode&)>& callback, unsigned mode);
    void RunWith(const XmlNode& withNode, BasicShared& context, std::string_view filter,
                 const std::function<void(XmlNode&)>& callback, unsigned mode);
    static void ExpandArray(const XmlNode& arrayNode, BasicShared& context, std::string_view filter,
                            const std::function<void(XmlNode&)>& callback, unsigned mode);
    static void WriteMessage(const XmlNode& messageNode, BasicShared& context);
};

} // namespace Halvorn::WrapperLib
