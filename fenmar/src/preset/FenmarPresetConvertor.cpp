#include "preset/FenmarPresetConvertor.h"

#include <cstring>

namespace Ostrand
{

namespace
{
// Layout of the level-scaling block: point count, 32 key positions, 32 levels, 31 segment curves.
constexpr size_t kPointCountOffset = 0;
constexpr size_t kPositionsOffset = 4;
constexpr size_t kLevelsOffset = 132;
constexpr size_t kCurvesOffset = 260;
constexpr size_t kNameOffset = 118;
constexpr size_t kNameLength = 10;

void StoreLittleEndian(uint8_t* destination, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        destination[i] = uint8_t(value >> (8 * i));
}

void StoreFloat(uint8_t* destination, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    StoreLittleEndian(destination, bits);
}

bool IsBlankNameByte(uint8_t byte)
{
    return byte >= 0x80 || (byte >= 0x10 && byte <= 0x20);
}
} // namespace

FenmarPresetConvertor::FenmarPresetConvertor() : mVoiceBuffer(kVoiceBufferSize, 0)
{
    // Two points: key 0.0 and 1.0, both at level 0.5, joined by a straight (0.5) curve.
    uint8_t* block = mLevelScalingTemplate.data();
    StoreLittleEndian(block + kPointCountOffset, 2);
    StoreFloat(block + kPositionsOffset, 0.0f);
    StoreFloat(block + kPositionsOffset + 4, 1.0f);
    StoreFloat(block + kLevelsOffset, 0.5f);
    StoreFloat(block + kLevelsOffset + 4, 0.5f);
    StoreFloat(block + kCurvesOffset, 0.5f);
}

bool FenmarPresetConvertor::Load(const std::string& /*path*/)
{
    mVoiceCount = 0;
    return false;
}

const std::string& FenmarPresetConvertor::GetPresetName(uint32_t index)
{
    mName.clear();
    if (index >= kMaxVoiceCount)
        return mName;
    const uint8_t* name = mVoiceBuffer.data() + size_t(index) * kPackedVoiceSize + kNameOffset;
    size_t first = 0;
    size_t end = kNameLength;
    while (first < end && IsBlankNameByte(name[first]))
        ++first;
    while (end > first && IsBlankNameByte(name[end - 1]))
        --end;
    for (size_t i = first; i < end; ++i)
    {
        const uint8_t byte = name[i];
        if (byte == 0x5C)
            mName += 'Y';
        else if (byte == 0x7F)
            mName += "<<";
        else if (byte == 0x7E)
            mName += ">>";
        else if (byte < 0x10)
            mName += '#';
        else if (byte <= 0x1F || byte >= 0x80)
            mName += ' ';
        else
            mName += char(byte);
    }
    return mName;
}

} // namespace Ostrand
