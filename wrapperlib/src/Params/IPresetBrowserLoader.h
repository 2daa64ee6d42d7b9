#pragma once

#include <string>

namespace Halvorn::WrapperLib
{

/**
 * The preset browser controller's load of a preset file, the one call the undo history makes to
 * reload a preset. Message thread.
 */
class IPresetBrowserLoader
{
public:
    virtual ~IPresetBrowserLoader() = default;

    /** Loads the preset file at `path` as the current preset; the undo history passes (0, 0, path, 3, 1). */
    virtual void LoadPresetFromPath(int first, int second, const std::string& path, int loadKind, int flags) = 0;

protected:
    IPresetBrowserLoader() = default;
};

} // namespace Halvorn::WrapperLib
