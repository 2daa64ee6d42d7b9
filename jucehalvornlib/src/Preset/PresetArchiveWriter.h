#pragma once

#include "Preset/PresetArchiveClass.h"

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace Halvorn::JuceHalvornLib
{

/**
 * Writes the tokens of a preset text archive: the header "22 serialization::archive 10", then
 * one token per item with exactly one space before every token but the first, then a final
 * newline (Close). Texts are their length, one space and their raw bytes. Numbers are decimal,
 * floats as printf's "%.8g" in the classic locale whatever the process locale.
 *
 * The writer remembers which classes already had their preamble in this archive. Tokens are
 * gathered in a buffer of the writer and handed to the stream in large pieces; Close hands over
 * the rest. It throws PresetArchiveException ("output stream error") when the stream has failed
 * before a token or while taking a piece. One writer per archive, used by one thread.
 */
class PresetArchiveWriter
{
public:
    /** Writes the header. */
    explicit PresetArchiveWriter(std::ostream& out);

    PresetArchiveWriter(const PresetArchiveWriter&) = delete;
    PresetArchiveWriter& operator=(const PresetArchiveWriter&) = delete;

    /** Length, one space, the bytes. */
    void WriteText(std::string_view text);
    void WriteInt(int64_t value);
    void WriteUnsigned(uint64_t value);
    /** 0 or 1. */
    void WriteBool(bool value);
    /** "%.8g"; callers replace NaN and infinities before. */
    void WriteFloat(float value);

    /** The preamble "0 <version>" when this is the first object of `objectClass` in the archive. */
    void BeginObject(PresetArchiveClass objectClass, uint32_t version);

    /** Count and item version of a list or map. */
    void BeginCollection(uint64_t count, uint32_t itemVersion);

    /** The final newline; throws when the stream has failed. */
    void Close();

private:
    void StartToken();
    void Put(const char* data, size_t size) { mPending.append(data, size); }
    /** Hands the gathered bytes to the stream. */
    void Flush();

    std::ostream& mOut;
    std::string mPending;
    bool mFirstToken = true;
    std::array<bool, kPresetArchiveClassCount> mClassSeen {};
};

} // namespace Halvorn::JuceHalvornLib
