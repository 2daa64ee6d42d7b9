#pragma once

#include <string>

namespace Halvorn::WrapperLib
{

/**
 * The data of a whole preset as the undo history keeps it, before or after a preset load. The
 * preset side wraps its preset data in it; the undo history reads only the names. Immutable once
 * made; message thread.
 */
class PresetUndoSnapshot
{
public:
    virtual ~PresetUndoSnapshot() = default;

    /** The preset's name (UTF-8). */
    virtual std::string GetPresetName() const = 0;

    /** The name text of part `part` (1 = the first part) of a multi-part preset; empty when unknown. */
    virtual std::string GetPartName(int part) const = 0;

protected:
    PresetUndoSnapshot() = default;
};

} // namespace Halvorn::WrapperLib
