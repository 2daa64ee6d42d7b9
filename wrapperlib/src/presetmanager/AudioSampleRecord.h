#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * The fixed-size reference to one audio sample file that sample data parameters carry: a path of at
 * most 255 bytes (relative to an indexed samples folder, or absolute), its length and two tags. A
 * plain record without pointers, copied byte for byte; any thread.
 */
struct AudioSample
{
    /** The path text, then zero bytes up to the end. */
    std::array<char, 256> mPath {};
    /** Bytes of the path text before its zero byte (0..255). */
    uint64_t mPathLength = 0;
    /** -1 in a record that names no sample, 0 in one that does. */
    int32_t mState = -1;
    /** The samples folder the path is relative to; -1 for an absolute path or none. */
    int32_t mFolderIndex = -1;
};

/**
 * Rebuilds `record` from a zero-terminated text and the two tags; nothing of its earlier content
 * survives. At most the first 255 bytes of the text are kept (a multi-byte character that straddles
 * the cut loses its tail), followed by zero bytes. A null text counts as empty. Any thread.
 */
void SetFixedName(AudioSample& record, const char* text, int32_t stateTag, int32_t folderIndex);

/**
 * The stored form of one record: the portable binary archive that sample data parameters hold
 * (signature, library version 10, flags 0, tracking 0, class version 0, the 256 path bytes, then
 * length, state and folder index as variable-length integers). 290 bytes for an empty record.
 */
std::string SerializeAudioSample(const AudioSample& record);

} // namespace Halvorn::WrapperLib
