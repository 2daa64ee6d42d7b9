#pragma once

#include <pluginterfaces/base/ibstream.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * Reads the state that a VST2 instance of the instrument left in a project, as a host hands it to
 * the VST3 instance that replaces it: an optional wrapper header ('VstW' and three words), then a
 * bank ('CcnK', byte size, 'FxBk' or 'FBCh', format version, unique id, plug-in version, program
 * count > 0, and for format versions above 0 the current program and 124 reserved bytes), and for
 * an 'FBCh' bank a non-empty opaque chunk. Every word is a big-endian 32-bit signed integer.
 *
 * Nothing is trusted: each field is read only when the input still holds it, and a chunk size
 * larger than what is left (or negative, or 0) means there is no VST2 state. The programs of an
 * 'FxBk' bank are not read: only the chunk of an 'FBCh' bank is ever used.
 *
 * Stateless; any thread, one thread per stream.
 */
class Vst2StateReader
{
public:
    /** What the input holds. */
    enum class Kind
    {
        /** No (complete) VST2 state. */
        kAbsent,
        /** A valid bank of programs without a chunk ('FxBk'). */
        kBankWithoutChunk,
        /** An 'FBCh' bank: `chunk` holds its bytes. */
        kChunk,
    };

    struct Result
    {
        Kind kind = Kind::kAbsent;
        std::string chunk;
    };

    /** Reads the state from `size` bytes at `data`. Any thread. */
    static Result ReadFromBytes(const void* data, size_t size);

    /**
     * Reads the state from the stream's current position. The stream is left after the last byte
     * read (callers that go on with another reading seek back themselves). A null stream is absent.
     * Any thread, one per stream.
     */
    static Result ReadFromStream(Steinberg::IBStream* stream);
};

} // namespace Halvorn::WrapperLib
