#pragma once

#include "Preset/ISysexConvertor.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Ostrand
{

/**
 * The SysEx voice converter of the classic six-operator instrument: reads voice banks and single
 * voices into 128-byte packed voices and gives their names and parameter values. One exists per
 * controller, created with it and destroyed by it. Message thread.
 */
class FenmarPresetConvertor final : public Halvorn::JuceHalvornLib::ISysexConvertor
{
public:
    /** Size of the work buffer: 256 packed voices of 128 bytes. */
    static constexpr size_t kVoiceBufferSize = 32768;
    static constexpr size_t kPackedVoiceSize = 128;
    static constexpr size_t kMaxVoiceCount = kVoiceBufferSize / kPackedVoiceSize;
    /** Size of the level-scaling curve block copied into every converted operator. */
    static constexpr size_t kLevelScalingTemplateSize = 384;

    /** No voices; a zeroed work buffer; the two-point default level-scaling template. */
    FenmarPresetConvertor();
    ~FenmarPresetConvertor() = default;

    FenmarPresetConvertor(const FenmarPresetConvertor&) = delete;
    FenmarPresetConvertor& operator=(const FenmarPresetConvertor&) = delete;

    /**
     * Forgets the voices read before. Voice files are not read yet: the answer is false and the
     * voice count stays 0, which the importer takes as "nothing found".
     */
    bool Load(const std::string& path) override;
    uint32_t GetNbPresets() override { return mVoiceCount; }
    /**
     * The voice's ten name bytes, blanks trimmed at both ends and the instrument's special
     * characters mapped to text. An index outside the work buffer answers an empty name.
     */
    const std::string& GetPresetName(uint32_t index) override;

    /** The work buffer (packed voice i at bytes 128 i .. 128 i + 127). */
    const std::vector<uint8_t>& GetVoiceBuffer() const { return mVoiceBuffer; }
    std::vector<uint8_t>& GetVoiceBuffer() { return mVoiceBuffer; }
    /** The default level-scaling curve block (little-endian). */
    const std::array<uint8_t, kLevelScalingTemplateSize>& GetLevelScalingTemplate() const
    {
        return mLevelScalingTemplate;
    }

private:
    std::vector<uint8_t> mVoiceBuffer;
    int32_t mScanState = 0;
    int32_t mByteCounter = 0;
    bool mBankFlag = false;
    uint32_t mVoiceCount = 0;
    std::string mName;
    ParamList mConvertedParams;
    DataList mConvertedData;
    std::array<uint8_t, kLevelScalingTemplateSize> mLevelScalingTemplate {};
};

} // namespace Ostrand
