#pragma once

#include "Preset/PresetArchiveClass.h"

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>

namespace Halvorn::JuceHalvornLib
{

/**
 * Reads the tokens of a preset text archive from the stream's current position. The constructor
 * reads the header and refuses a signature other than "serialization::archive" and a library
 * version above 10. Numbers are read after any white space, in the classic locale whatever the
 * process locale; a text is its length, exactly one skipped character and that many bytes.
 *
 * Counts and lengths come from the file, so none of them decides an allocation on its own: when
 * the stream can tell its size, a count or a length that cannot fit in what is left of the input
 * fails at once; otherwise texts and lists grow only as their bytes actually arrive.
 *
 * The stream is read through its buffer and left right after the last character used, so a
 * second archive can follow in the same stream. Every failure throws PresetArchiveException
 * (and sets the stream's failbit). One reader per archive, used by one thread.
 */
class PresetArchiveReader
{
public:
    /** Reads and checks the header. */
    explicit PresetArchiveReader(std::istream& in);

    PresetArchiveReader(const PresetArchiveReader&) = delete;
    PresetArchiveReader& operator=(const PresetArchiveReader&) = delete;

    /** The library version of the header (10 or less). */
    uint32_t GetLibraryVersion() const { return mLibraryVersion; }

    void ReadText(std::string& out);
    std::string ReadText();
    int32_t ReadInt32();
    /** Read as an unsigned 16-bit number; the low byte is kept. */
    uint8_t ReadUInt8();
    uint32_t ReadUInt32();
    uint64_t ReadUInt64();
    /** 0 or 1. */
    bool ReadBool();
    float ReadFloat();

    /**
     * The stored version of `objectClass`: read from its preamble at the first object of the class
     * in the archive, the same version for every later object.
     */
    uint32_t BeginObject(PresetArchiveClass objectClass);

    /**
     * The element count of a list or map (and its item version, which is skipped). A count that
     * cannot fit in the rest of the input fails here.
     */
    size_t BeginCollection();

    /** A capacity worth reserving up front for `count` elements of `elementSize` bytes (at most 64 KiB). */
    static size_t GetReservableCount(size_t count, size_t elementSize);

private:
    int Peek();
    int Take();
    void SkipWhiteSpace();
    /** The characters of one number token (at most 40), after white space. */
    std::string_view ReadNumberToken(bool allowFraction);
    uint64_t ReadUnsigned(uint64_t maximum);
    [[noreturn]] void Fail();
    /** Throws when fewer than `size` bytes are left and the stream size is known. */
    void RequireAvailable(uint64_t size);

    std::istream& mIn;
    std::streambuf* mBuffer;
    uint64_t mConsumed = 0;
    std::optional<uint64_t> mAvailable;
    uint32_t mLibraryVersion = 0;
    std::array<std::optional<uint32_t>, kPresetArchiveClassCount> mClassVersions {};
    char mToken[48];
};

} // namespace Halvorn::JuceHalvornLib
