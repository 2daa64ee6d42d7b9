#include "presetmanager/AudioSampleRecord.h"

#include <cstdio>

namespace Halvorn::WrapperLib
{

namespace
{
/**
 * The archive's variable-length integer: one signed size byte n, then |n| bytes of the magnitude,
 * least significant first; 0 is the single byte 0 and a negative value has a negative n.
 */
void AppendVariableInteger(std::string& out, int64_t value)
{
    if (value == 0)
    {
        out.push_back('\0');
        return;
    }
    const bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char bytes[8];
    int8_t count = 0;
    while (magnitude != 0)
    {
        bytes[count++] = static_cast<char>(magnitude & 0xFF);
        magnitude >>= 8;
    }
    out.push_back(static_cast<char>(negative ? -count : count));
    out.append(bytes, static_cast<size_t>(count));
}

void AppendVariableUnsigned(std::string& out, uint64_t value)
{
    if (value == 0)
    {
        out.push_back('\0');
        return;
    }
    char bytes[8];
    int8_t count = 0;
    while (value != 0)
    {
        bytes[count++] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    out.push_back(static_cast<char>(count));
    out.append(bytes, static_cast<size_t>(count));
}
} // namespace

void SetFixedName(AudioSample& record, const char* text, int32_t stateTag, int32_t folderIndex)
{
    record = AudioSample();
    if (text != nullptr && text[0] != '\0')
    {
        const int written = std::snprintf(record.mPath.data(), record.mPath.size(), "%s", text);
        const int kept = static_cast<int>(record.mPath.size()) - 1;
        record.mPathLength = written < 0 ? 0 : static_cast<uint64_t>(written < kept ? written : kept);
    }
    record.mState = stateTag;
    record.mFolderIndex = folderIndex;
}

std::string SerializeAudioSample(const AudioSample& record)
{
    static constexpr char kSignature[] = "serialization::archive";
    std::string out;
    out.reserve(300);
    AppendVariableUnsigned(out, sizeof(kSignature) - 1);
    out.append(kSignature, sizeof(kSignature) - 1);
    AppendVariableUnsigned(out, 10); // archive library version
    out.push_back('\0');             // flags: integers least significant byte first
    out.push_back('\0');             // tracking flag of the record class: not tracked
    out.push_back('\0');             // class version of the record
    out.append(record.mPath.data(), record.mPath.size());
    AppendVariableUnsigned(out, record.mPathLength);
    AppendVariableInteger(out, record.mState);
    AppendVariableInteger(out, record.mFolderIndex);
    return out;
}

} // namespace Halvorn::WrapperLib
