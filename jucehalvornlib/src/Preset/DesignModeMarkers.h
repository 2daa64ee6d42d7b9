#pragma once

#include <string>

namespace Halvorn::JuceHalvornLib
{

/**
 * The two mode marker files of the maker's sound designers, "sounddesignmode.txt" and
 * "validatormode.txt" in the folder "Halvorn" of the program-data folder, and the three flags
 * read from them. The sound-design mode makes saved presets factory presets; the validator mode is
 * read by the sound-designer tools. A plain value type.
 */
struct DesignModeMarkers
{
    /** The sound-design marker exists. */
    bool mSoundDesignFilePresent = false;
    /** The sound-design marker exists and does not begin with '0' (an empty or unreadable one counts as on). */
    bool mSoundDesignMode = false;
    /** The validator marker exists and the sound-design marker does not. */
    bool mValidatorMode = false;

    bool operator==(const DesignModeMarkers&) const = default;
};

/** File name of the sound-design marker. */
inline constexpr const char* kSoundDesignMarkerName = "sounddesignmode.txt";
/** File name of the validator marker. */
inline constexpr const char* kValidatorMarkerName = "validatormode.txt";

/** The folder of the marker files: the program-data folder + "/Halvorn/". Any thread. */
std::string GetDesignModeMarkerFolder();

/** The three flags from the marker files of GetDesignModeMarkerFolder. Any thread; reads files. */
DesignModeMarkers ReadDesignModeMarkers();

/** The three flags from the marker files in `folder`. Any thread; reads files. */
DesignModeMarkers ReadDesignModeMarkers(const std::string& folder);

/**
 * Rewrites the sound-design marker of GetDesignModeMarkerFolder with "1" or "0", atomically
 * (temporary file + rename), creating the folder when missing. False, logged in "preset", when
 * it cannot be written (the previous marker then stays as it was). Message thread.
 */
bool WriteSoundDesignModeMarker(bool on);

/** The same in `folder`. */
bool WriteSoundDesignModeMarker(bool on, const std::string& folder);

} // namespace Halvorn::JuceHalvornLib
