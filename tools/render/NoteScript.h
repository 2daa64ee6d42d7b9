#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Halvorn::Tools
{

/** One note-on or note-off of a rendered phrase, at a time in seconds. */
struct NoteEvent
{
    double seconds = 0.0;
    bool on = true;
    uint8_t note = 60;
    uint8_t velocity = 100; ///< 1..127; a note-off ignores it
};

/** The demo phrase: a C major arpeggio and a final chord, in time order. */
std::vector<NoteEvent> DemoNotes();

/**
 * Parses "60@0.1:0.4,64@0.4:0.7" (pitch@start:end in seconds, velocity 100) into note events in
 * time order; false on a malformed entry (a pitch outside 0..127, a start below 0, an end before
 * its start, a time that is not finite, anything after the end). Numbers are read with a decimal
 * point whatever the process locale.
 */
bool ParseNotes(const std::string& text, std::vector<NoteEvent>& events);

/**
 * Splits "Name=value" into its name and value (read with a decimal point whatever the process
 * locale); false when it has no '=' or no number after it.
 */
bool ParseSetting(const std::string& setting, std::string& name, float& value);

/**
 * Writes the interleaved stereo render, prints what was rendered and checks it: 0 when all is
 * well, 1 when the file cannot be written, 2 when `requireSound` is set and the render is silent,
 * clipped far beyond full scale or not finite.
 */
int FinishRender(const std::string& outPath, const std::vector<float>& interleaved, double rate, uint32_t block,
                 bool requireSound);

} // namespace Halvorn::Tools
