#pragma once

#include "PluginHostType.h"

#include <string>
#include <string_view>

namespace Halvorn::WrapperLib
{

/** The executable name of our own standalone application (it identifies the "Standalone Halvorn" host). */
inline constexpr std::string_view kStandaloneApplicationName = "Fenmar V";

/**
 * Identifies the running host application from the path of its executable. Stateless; computed
 * afresh at every call. Any thread; not for the audio thread's per-block work (it allocates).
 */
PluginHostType DetectHostApplication();

/**
 * The detection rules on a given executable path; `mainBundleName` stands in for the path and the
 * name when the path is the system's Audio Unit hosting service. Used by DetectHostApplication and
 * by tests (whose own executable name must not decide the result). Any thread.
 */
PluginHostType DetectHostApplication(const std::string& executablePath, const std::string& mainBundleName);

/**
 * The bundle name of the process's main bundle. Linux processes have no application bundle, so
 * this is always empty there. Any thread.
 */
std::string GetMainBundleName();

/**
 * Whether `text` contains `what`, ignoring letter case: both are upper-cased through the character
 * facet of the current global locale. An empty `what` is contained in every text. Any thread.
 */
bool ContainsIgnoringCase(std::string_view text, std::string_view what);

} // namespace Halvorn::WrapperLib
