#include "Vst2StateReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Halvorn::WrapperLib
{

namespace
{
constexpr int32_t FourCharCode(char a, char b, char c, char d)
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

constexpr int32_t kWrapperMagic = FourCharCode('V', 's', 't', 'W');
constexpr int32_t kChunkMagic = FourCharCode('C', 'c', 'n', 'K');
constexpr int32_t kBankMagic = FourCharCode('F', 'x', 'B', 'k');
constexpr int32_t kChunkBankMagic = FourCharCode('F', 'B', 'C', 'h');

/** The current program and the reserved bytes that follow it in banks of format version 1 and up. */
constexpr size_t kProgramAndReservedSize = 4 + 124;

/** Where the bytes come from: a buffer or a host stream. Both know how much is left. */
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    /** The bytes left to read. */
    virtual uint64_t Remaining() const = 0;
    /** Copies `size` bytes to `out`; false (nothing promised about `out`) when fewer are left. */
    virtual bool Read(void* out, size_t size) = 0;
    /** Steps over `size` bytes; false when fewer are left. */
    virtual bool Skip(size_t size) = 0;

    bool ReadWord(int32_t& word)
    {
        uint8_t bytes[4];
        if (!Read(bytes, sizeof(bytes)))
            return false;
        word = static_cast<int32_t>((static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
                                    (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]));
        return true;
    }
};

class BufferSource final : public ByteSource
{
public:
    BufferSource(const void* data, size_t size) : mData(static_cast<const uint8_t*>(data)), mSize(data ? size : 0) {}

    uint64_t Remaining() const override { return mSize - mPosition; }

    bool Read(void* out, size_t size) override
    {
        if (size > mSize - mPosition)
            return false;
        if (size > 0)
            std::memcpy(out, mData + mPosition, size);
        mPosition += size;
        return true;
    }

    bool Skip(size_t size) override
    {
        if (size > mSize - mPosition)
            return false;
        mPosition += size;
        return true;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPosition = 0;
};

class StreamSource final : public ByteSource
{
public:
    explicit StreamSource(Steinberg::IBStream* stream) : mStream(stream)
    {
        Steinberg::int64 start = 0;
        Steinberg::int64 end = 0;
        if (stream->tell(&start) != Steinberg::kResultOk)
            return;
        if (stream->seek(0, Steinberg::IBStream::kIBSeekEnd, &end) == Steinberg::kResultOk && end > start)
            mRemaining = static_cast<uint64_t>(end - start);
        Steinberg::int64 back = 0;
        if (stream->seek(start, Steinberg::IBStream::kIBSeekSet, &back) != Steinberg::kResultOk || back != start)
            mRemaining = 0;
    }

    uint64_t Remaining() const override { return mRemaining; }

    bool Read(void* out, size_t size) override
    {
        if (size > mRemaining)
            return false;
        auto* bytes = static_cast<char*>(out);
        size_t done = 0;
        // A stream may hand out fewer bytes per call than asked; an empty answer ends the reading.
        while (done < size)
        {
            const size_t piece = std::min<size_t>(size - done, std::numeric_limits<Steinberg::int32>::max());
            Steinberg::int32 got = 0;
            if (mStream->read(bytes + done, static_cast<Steinberg::int32>(piece), &got) != Steinberg::kResultOk ||
                got <= 0 || static_cast<size_t>(got) > piece)
            {
                mRemaining = 0;
                return false;
            }
            done += static_cast<size_t>(got);
        }
        mRemaining -= size;
        return true;
    }

    bool Skip(size_t size) override
    {
        if (size > mRemaining)
            return false;
        Steinberg::int64 position = 0;
        if (mStream->seek(static_cast<Steinberg::int64>(size), Steinberg::IBStream::kIBSeekCur, &position) !=
            Steinberg::kResultOk)
        {
            mRemaining = 0;
            return false;
        }
        mRemaining -= size;
        return true;
    }

private:
    Steinberg::IBStream* mStream;
    uint64_t mRemaining = 0;
};

Vst2StateReader::Result Read(ByteSource& source)
{
    Vst2StateReader::Result result;
    int32_t word = 0;
    if (!source.ReadWord(word))
        return result;
    if (word == kWrapperMagic)
    {
        // Header size, version and bypass of the wrapper: not needed to find the bank.
        if (!source.Skip(3 * 4) || !source.ReadWord(word))
            return result;
    }
    if (word != kChunkMagic)
        return result;

    int32_t byteSize = 0;
    int32_t bankMagic = 0;
    int32_t formatVersion = 0;
    int32_t uniqueId = 0;
    int32_t pluginVersion = 0;
    int32_t programCount = 0;
    if (!source.ReadWord(byteSize) || !source.ReadWord(bankMagic) ||
        (bankMagic != kBankMagic && bankMagic != kChunkBankMagic) || !source.ReadWord(formatVersion) ||
        !source.ReadWord(uniqueId) || !source.ReadWord(pluginVersion) || !source.ReadWord(programCount) ||
        programCount <= 0)
        return result;
    if (formatVersion > 0 && !source.Skip(kProgramAndReservedSize))
        return result;

    if (bankMagic == kBankMagic)
    {
        result.kind = Vst2StateReader::Kind::kBankWithoutChunk;
        return result;
    }

    int32_t chunkSize = 0;
    // The size is checked against what is left before anything is allocated for it.
    if (!source.ReadWord(chunkSize) || chunkSize <= 0 || static_cast<uint64_t>(chunkSize) > source.Remaining())
        return result;
    std::string chunk(static_cast<size_t>(chunkSize), '\0');
    if (!source.Read(chunk.data(), chunk.size()))
        return result;
    result.kind = Vst2StateReader::Kind::kChunk;
    result.chunk = std::move(chunk);
    return result;
}
} // namespace

Vst2StateReader::Result Vst2StateReader::ReadFromBytes(const void* data, size_t size)
{
    BufferSource source(data, size);
    return Read(source);
}

Vst2StateReader::Result Vst2StateReader::ReadFromStream(Steinberg::IBStream* stream)
{
    if (stream == nullptr)
        return {};
    StreamSource source(stream);
    return Read(source);
}

} // namespace Halvorn::WrapperLib
