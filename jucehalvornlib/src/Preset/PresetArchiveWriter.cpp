#include "Preset/PresetArchiveWriter.h"

#include "NumberText.h"
#include "Preset/PresetArchiveException.h"

#include <charconv>

namespace Halvorn::JuceHalvornLib
{

namespace
{
/** The size of the pieces handed to the stream. */
constexpr size_t kPieceSize = 64 * 1024;
} // namespace

PresetArchiveWriter::PresetArchiveWriter(std::ostream& out) : mOut(out)
{
    mPending.reserve(kPieceSize + 256);
    WriteText(kArchiveSignature);
    WriteUnsigned(kArchiveLibraryVersion);
}

void PresetArchiveWriter::StartToken()
{
    if (mOut.fail())
        throw PresetArchiveException(PresetArchiveException::kOutputStreamError);
    if (mPending.size() >= kPieceSize)
        Flush();
    if (mFirstToken)
        mFirstToken = false;
    else
        Put(" ", 1);
}

void PresetArchiveWriter::Flush()
{
    std::streambuf* buffer = mOut.rdbuf();
    const auto size = static_cast<std::streamsize>(mPending.size());
    if (buffer == nullptr || (size > 0 && buffer->sputn(mPending.data(), size) != size))
    {
        mOut.setstate(std::ios::badbit);
        throw PresetArchiveException(PresetArchiveException::kOutputStreamError);
    }
    mPending.clear();
}

void PresetArchiveWriter::WriteText(std::string_view text)
{
    WriteUnsigned(text.size());
    Put(" ", 1);
    Put(text.data(), text.size());
}

void PresetArchiveWriter::WriteInt(int64_t value)
{
    StartToken();
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    Put(digits, static_cast<size_t>(result.ptr - digits));
}

void PresetArchiveWriter::WriteUnsigned(uint64_t value)
{
    StartToken();
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    Put(digits, static_cast<size_t>(result.ptr - digits));
}

void PresetArchiveWriter::WriteBool(bool value)
{
    StartToken();
    Put(value ? "1" : "0", 1);
}

void PresetArchiveWriter::WriteFloat(float value)
{
    StartToken();
    // printf's %g in the "C" locale: no locale can change it (and the text fits a string's own buffer).
    const std::string digits = NumberText::FormatGeneral(value, 8);
    Put(digits.data(), digits.size());
}

void PresetArchiveWriter::BeginObject(PresetArchiveClass objectClass, uint32_t version)
{
    bool& seen = mClassSeen[static_cast<size_t>(objectClass)];
    if (seen)
        return;
    seen = true;
    WriteUnsigned(0); // tracking flag: no object of these classes is ever stored through a pointer
    WriteUnsigned(version);
}

void PresetArchiveWriter::BeginCollection(uint64_t count, uint32_t itemVersion)
{
    WriteUnsigned(count);
    WriteUnsigned(itemVersion);
}

void PresetArchiveWriter::Close()
{
    if (mOut.fail())
        throw PresetArchiveException(PresetArchiveException::kOutputStreamError);
    Put("\n", 1);
    Flush();
    mOut.flush();
    if (mOut.fail())
        throw PresetArchiveException(PresetArchiveException::kOutputStreamError);
}

} // namespace Halvorn::JuceHalvornLib
