#include "preset/FenmarPresetConvertor.h"

#include "LogMacros.h"
#include "Preset/PresetHeader.h"
#include "preset/SysexVoiceConversion.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <span>

namespace Ostrand
{

namespace
{
constexpr const char* kCategory = "preset";

// Raw voice files: 32 single voices, 32 packed voices, one single voice.
constexpr std::streamoff kRawSinglesSize = 32 * SysexVoicePacking::kSingleVoiceSize;
constexpr std::streamoff kRawBankSize = 32 * SysexVoicePacking::kPackedVoiceSize;
constexpr std::streamoff kRawSingleSize = SysexVoicePacking::kSingleVoiceSize;

// Layout of the level-scaling block: point count, 32 key positions, 32 levels, 31 segment curves.
constexpr size_t kPointCountOffset = 0;
constexpr size_t kPositionsOffset = 4;
constexpr size_t kLevelsOffset = 132;
constexpr size_t kCurvesOffset = 260;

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

std::string Quoted(const std::string& path)
{
    return Halvorn::JuceHalvornLib::QuotePath(path);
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

bool FenmarPresetConvertor::Load(const std::string& path)
{
    mVoiceCount = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
    {
        HLOG_ERROR(kCategory, "Could not open the SysEx file " + Quoted(path));
        return false;
    }
    return LoadFromStream(in, path);
}

bool FenmarPresetConvertor::LoadFromStream(std::istream& in, const std::string& path)
{
    mVoiceCount = 0;
    // The buffer is handed out for inspection; whoever resized it, reading needs all 256 voices.
    mVoiceBuffer.resize(kVoiceBufferSize);
    in.clear();
    const std::streamoff size = in.seekg(0, std::ios::end) ? std::streamoff(in.tellg()) : -1;
    if (size < 0)
    {
        HLOG_ERROR(kCategory, "Could not tell the size of the SysEx file " + Quoted(path));
        return false;
    }
    if (size >= kMaxFileSize)
    {
        HLOG_ERROR(kCategory, "SysEx file of 1 MiB or more refused: " + Quoted(path), HLOG_VAR(size));
        return false;
    }
    if (!in.seekg(0))
    {
        HLOG_ERROR(kCategory, "Could not rewind the SysEx file " + Quoted(path));
        return false;
    }
    uint32_t rawCount = 0;
    if (!ReadRawVoices(in, size, path, rawCount))
        return false;
    if (rawCount > 0)
    {
        mVoiceCount = rawCount;
        return true;
    }
    in.clear();
    if (!in.seekg(0))
    {
        HLOG_ERROR(kCategory, "Could not rewind the SysEx file " + Quoted(path));
        return false;
    }
    return ScanMessages(in, path);
}

bool FenmarPresetConvertor::ReadRawVoices(std::istream& in, std::streamoff size, const std::string& path,
                                          uint32_t& voiceCount)
{
    voiceCount = 0;
    uint8_t* buffer = mVoiceBuffer.data();
    std::array<uint8_t, SysexVoicePacking::kSingleVoiceSize> single {};
    uint8_t* target = nullptr;
    if (size == kRawSinglesSize)
        target = buffer + kPackedVoiceSize; // packed in place below
    else if (size == kRawBankSize)
        target = buffer;
    else if (size == kRawSingleSize)
        target = single.data();
    else
        return true;

    if (!in.read(reinterpret_cast<char*>(target), size) || in.gcount() != size)
    {
        HLOG_ERROR(kCategory, "Could not read the SysEx file " + Quoted(path), HLOG_VAR(size));
        return false;
    }
    // A byte of 0x80 or more is no raw voice data: the file is scanned for messages instead.
    if (std::any_of(target, target + size, [](uint8_t byte) { return byte >= 0x80; }))
        return true;

    if (size == kRawSinglesSize)
    {
        // Packed voice j ends before single voice j begins, so every source byte is read before
        // anything overwrites it.
        for (size_t j = 0; j < SysexVoiceScanner::kBankVoiceCount; ++j)
            SysexVoicePacking::PackSingleVoice(buffer + kPackedVoiceSize * j,
                                               target + SysexVoicePacking::kSingleVoiceSize * j);
        voiceCount = SysexVoiceScanner::kBankVoiceCount;
    }
    else if (size == kRawBankSize)
    {
        voiceCount = SysexVoiceScanner::kBankVoiceCount;
    }
    else
    {
        SysexVoicePacking::PackSingleVoice(buffer, single.data());
        voiceCount = 1;
    }
    return true;
}

bool FenmarPresetConvertor::ScanMessages(std::istream& in, const std::string& path)
{
    const std::span<uint8_t, kVoiceBufferSize> voices(mVoiceBuffer.data(), kVoiceBufferSize);
    const SysexVoiceScanner::Result result = mScanner.Scan(in, voices, path);
    mVoiceCount = result.mVoiceCount;
    if (result.mEnd == SysexVoiceScanner::End::kReadError)
    {
        if (mVoiceCount == 0)
        {
            HLOG_ERROR(kCategory, "Read error in the SysEx file " + Quoted(path) + " before any voice");
            return false;
        }
        HLOG_WARNING(kCategory, "Read error in the SysEx file " + Quoted(path) + "; the voices read before it are kept",
                     HLOG_VAR(mVoiceCount));
        return true;
    }
    if (mVoiceCount == 0)
    {
        HLOG_ERROR(kCategory, "No voice found in the SysEx file " + Quoted(path));
        return false;
    }
    return true;
}

const std::string& FenmarPresetConvertor::GetPresetName(uint32_t index)
{
    mName.clear();
    if (index >= kMaxVoiceCount)
        return mName;
    const uint8_t* name = mVoiceBuffer.data() + size_t(index) * kPackedVoiceSize + SysexVoicePacking::kPackedNameOffset;
    size_t first = 0;
    size_t end = SysexVoicePacking::kNameLength;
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

const FenmarPresetConvertor::ParamList& FenmarPresetConvertor::Convert(uint32_t index)
{
    if (index >= kMaxVoiceCount)
    {
        mConvertedParams.clear();
        return mConvertedParams;
    }
    SysexVoiceConversion::ConvertVoice(mVoiceBuffer.data() + size_t(index) * kPackedVoiceSize, mConvertedParams);
    return mConvertedParams;
}

const FenmarPresetConvertor::DataList& FenmarPresetConvertor::ConvertData(uint32_t index)
{
    if (index >= kMaxVoiceCount)
    {
        mConvertedData.clear();
        return mConvertedData;
    }
    SysexVoiceConversion::ConvertVoiceData(mVoiceBuffer.data() + size_t(index) * kPackedVoiceSize,
                                           mLevelScalingTemplate, mConvertedData);
    return mConvertedData;
}

} // namespace Ostrand
