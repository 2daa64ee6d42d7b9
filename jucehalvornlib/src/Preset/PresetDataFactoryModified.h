#pragma once

namespace Halvorn::JuceHalvornLib
{

/**
 * The favourite flag of a factory preset, kept in a side file next to the factory content
 * (factory preset files are never rewritten for it). Stored in an archive of its own
 * (SavePresetDataFactoryModified). A plain value type.
 */
struct PresetDataFactoryModified
{
    bool isFavorite = false;
};

} // namespace Halvorn::JuceHalvornLib
