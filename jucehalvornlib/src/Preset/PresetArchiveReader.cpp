#include "Preset/PresetArchiveReader.h"

#include "NumberText.h"
#include "Preset/PresetArchiveException.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace Halvorn::JuceHalvornLib
{

namespace
{
constexpr int kEnd = std::char_traits<char>::eof();

/** The classic locale's white space, which is what a stream skips before a number. */
bool IsWhiteSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

/** Texts arrive in pieces of this size when the stream cannot tell how much is left. */
constexpr size_t kTextChunk = 64 * 1024;

/** The smallest number of characters any element of a list or map takes: a separator and one digit. */
constexpr uint64_t kSmallestElementSize = 2;
} // namespace

PresetArchiveReader::PresetArchiveReader(std::istream& in) : mIn(in), mBuffer(in.rdbuf())
{
    if (mBuffer == nullptr || !mIn.good())
        Fail();

    // What is left of the input, when the stream can tell; the position is restored at once.
    const std::streampos start = mBuffer->pubseekoff(0, std::ios::cur, std::ios::in);
    if (start != std::streampos(std::streamoff(-1)))
    {
        const std::streampos end = mBuffer->pubseekoff(0, std::ios::end, std::ios::in);
        if (end != std::streampos(std::streamoff(-1)) && end >= start)
            mAvailable = static_cast<uint64_t>(end - start);
        if (mBuffer->pubseekpos(start, std::ios::in) != start)
            Fail();
    }

    std::string signature;
    ReadText(signature);
    if (signature != kArchiveSignature)
    {
        mIn.setstate(std::ios::failbit);
        throw PresetArchiveException(PresetArchiveException::kInvalidSignature);
    }
    const uint64_t libraryVersion = ReadUnsigned(std::numeric_limits<uint32_t>::max());
    if (libraryVersion > kArchiveLibraryVersion)
    {
        mIn.setstate(std::ios::failbit);
        throw PresetArchiveException(PresetArchiveException::kUnsupportedVersion);
    }
    mLibraryVersion = static_cast<uint32_t>(libraryVersion);
}

void PresetArchiveReader::Fail()
{
    mIn.setstate(std::ios::failbit);
    throw PresetArchiveException(PresetArchiveException::kInputStreamError);
}

void PresetArchiveReader::RequireAvailable(uint64_t size)
{
    if (mAvailable && size > *mAvailable - std::min(*mAvailable, mConsumed))
        Fail();
}

int PresetArchiveReader::Peek()
{
    return mBuffer->sgetc();
}

int PresetArchiveReader::Take()
{
    const int c = mBuffer->sbumpc();
    if (c != kEnd)
        ++mConsumed;
    return c;
}

void PresetArchiveReader::SkipWhiteSpace()
{
    while (IsWhiteSpace(Peek()))
        Take();
}

std::string_view PresetArchiveReader::ReadNumberToken(bool allowFraction)
{
    SkipWhiteSpace();
    size_t length = 0;
    auto append = [&](int c)
    {
        if (length >= 40)
            Fail();
        mToken[length++] = static_cast<char>(c);
        Take();
    };
    int c = Peek();
    if (c == '+' || c == '-')
    {
        append(c);
        c = Peek();
    }
    size_t digits = 0;
    for (; IsDigit(c); c = Peek(), ++digits)
        append(c);
    if (allowFraction)
    {
        if (c == '.')
        {
            append(c);
            for (c = Peek(); IsDigit(c); c = Peek(), ++digits)
                append(c);
        }
        if (digits > 0 && (c == 'e' || c == 'E'))
        {
            append(c);
            c = Peek();
            if (c == '+' || c == '-')
            {
                append(c);
                c = Peek();
            }
            size_t exponentDigits = 0;
            for (; IsDigit(c); c = Peek(), ++exponentDigits)
                append(c);
            if (exponentDigits == 0)
                Fail();
        }
    }
    if (digits == 0)
    {
        if (c == kEnd)
            mIn.setstate(std::ios::eofbit);
        Fail();
    }
    std::string_view token(mToken, length);
    if (token.front() == '+')
        token.remove_prefix(1);
    return token;
}

uint64_t PresetArchiveReader::ReadUnsigned(uint64_t maximum)
{
    const std::string_view token = ReadNumberToken(false);
    uint64_t value = 0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    if (result.ec != std::errc() || result.ptr != token.data() + token.size() || value > maximum)
        Fail();
    return value;
}

void PresetArchiveReader::ReadText(std::string& out)
{
    const uint64_t length = ReadUnsigned(std::numeric_limits<uint64_t>::max());
    // The separating character, whatever it is.
    if (Take() == kEnd)
    {
        mIn.setstate(std::ios::eofbit);
        Fail();
    }
    RequireAvailable(length);
    out.clear();
    // Without a known size, the text grows only as its bytes arrive.
    uint64_t done = 0;
    while (done < length)
    {
        const size_t piece = mAvailable ? static_cast<size_t>(length) - static_cast<size_t>(done)
                                        : static_cast<size_t>(std::min<uint64_t>(length - done, kTextChunk));
        out.resize(static_cast<size_t>(done) + piece);
        const std::streamsize got = mBuffer->sgetn(out.data() + done, static_cast<std::streamsize>(piece));
        if (got > 0)
            mConsumed += static_cast<uint64_t>(got);
        if (got != static_cast<std::streamsize>(piece))
        {
            mIn.setstate(std::ios::eofbit);
            Fail();
        }
        done += piece;
    }
}

std::string PresetArchiveReader::ReadText()
{
    std::string text;
    ReadText(text);
    return text;
}

int32_t PresetArchiveReader::ReadInt32()
{
    const std::string_view token = ReadNumberToken(false);
    int32_t value = 0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    if (result.ec != std::errc() || result.ptr != token.data() + token.size())
        Fail();
    return value;
}

uint8_t PresetArchiveReader::ReadUInt8()
{
    return static_cast<uint8_t>(ReadUnsigned(std::numeric_limits<uint16_t>::max()) & 0xFFu);
}

uint32_t PresetArchiveReader::ReadUInt32()
{
    return static_cast<uint32_t>(ReadUnsigned(std::numeric_limits<uint32_t>::max()));
}

uint64_t PresetArchiveReader::ReadUInt64()
{
    return ReadUnsigned(std::numeric_limits<uint64_t>::max());
}

bool PresetArchiveReader::ReadBool()
{
    return ReadUnsigned(1) == 1;
}

float PresetArchiveReader::ReadFloat()
{
    const std::string_view token = ReadNumberToken(true);
    float value = 0.0f;
    if (!NumberText::ReadWhole(token, value))
        Fail();
    return value;
}

uint32_t PresetArchiveReader::BeginObject(PresetArchiveClass objectClass)
{
    std::optional<uint32_t>& version = mClassVersions[static_cast<size_t>(objectClass)];
    if (!version)
    {
        ReadBool(); // tracking flag: objects are never shared, so it changes nothing here
        version = ReadUInt32();
    }
    return *version;
}

size_t PresetArchiveReader::BeginCollection()
{
    const uint64_t count = ReadUnsigned(std::numeric_limits<uint64_t>::max());
    // Archives of library version 3 and older have no item version.
    if (mLibraryVersion > 3)
        ReadUInt32();
    if (count > std::numeric_limits<size_t>::max() / kSmallestElementSize)
        Fail();
    RequireAvailable(count * kSmallestElementSize);
    return static_cast<size_t>(count);
}

size_t PresetArchiveReader::GetReservableCount(size_t count, size_t elementSize)
{
    // Elements take far more memory than their smallest stored form: beyond a small start, lists
    // grow as their elements actually arrive.
    constexpr size_t kReservedBytes = 64 * 1024;
    return std::min(count, std::max<size_t>(1, kReservedBytes / std::max<size_t>(1, elementSize)));
}

} // namespace Halvorn::JuceHalvornLib
