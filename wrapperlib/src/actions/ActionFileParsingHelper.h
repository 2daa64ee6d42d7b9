#pragma once

#include "xml_tools/XmlTools.h"

#include <string>
#include <vector>

namespace Halvorn
{
class BasicShared;
}

namespace Halvorn::WrapperLib
{

/**
 * Reading the "constants" of an actions file into the build context, and the path rule of the files
 * an actions file names. The build thread only.
 */
class ActionFileParsingHelper
{
public:
    /**
     * Reads the first "constants" child of `root` into `shared`: `double` (evaluated over the numeric
     * constants read so far) and `string` elements with `name`, `value` and `ignore-if-exists` ("1"
     * only), and `xmlfile` elements whose file (folder / filename) holds further constants. Throws
     * CException for a missing attribute, a name that begins with '-' or a digit, a missing, unreadable
     * or rootless constants file, a constants file that includes itself through others, and an existing
     * name. An element of any other kind is logged (category "gui", error) and ends the reading:
     * false. True otherwise (also without "constants").
     */
    static bool ParseActionConstants(const XmlNode& root, BasicShared& shared, const std::string& folder);

    /**
     * `name` inside `folder`: the name alone for an empty folder, otherwise joined with one '/'
     * (none added when the folder ends with '/' or the name begins with one).
     */
    static std::string JoinPath(const std::string& folder, const std::string& name);

private:
    static bool ParseConstants(const XmlNode& root, BasicShared& shared, const std::string& folder,
                               std::vector<std::string>& chain);
    static bool ParseConstantsFile(const XmlNode& element, BasicShared& shared, const std::string& folder,
                                   std::vector<std::string>& chain);
};

} // namespace Halvorn::WrapperLib
