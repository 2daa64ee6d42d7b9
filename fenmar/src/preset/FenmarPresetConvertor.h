#pragma once

#include "Preset/ISysexConvertor.h"
#include "preset/SysexVoiceScanner.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace Ostrand
{

/**
 * The SysEx voice converter of the classic six-operator instrument: reads voice banks and single
 * voices into 128-byte packed voices and gives their names and parameter values. One exists per
 * controller, created with it and destroyed by it. Calls must not overlap; each result is a
 * reference valid until the next call of the same operation. Message thread.
 */
class FenmarPresetConvertor final : public Halvorn::JuceHalvornLib::ISysexConvertor
{
public:
    /** Size of the work buffer: 256 packed voices of 128 bytes. */
    static constexpr size_t kVoiceBufferSize = SysexVoiceScanner::kVoiceBufferSize;
    static constexpr size_t kPackedVoiceSize = SysexVoicePacking::kPackedVoiceSize;
    static constexpr size_t kMaxVoiceCount = kVoiceBufferSize / kPackedVoiceSize;
    /** Size of the level-scaling curve block copied into every converted operator. */
    static constexpr size_t kLevelScalingTemplateSize = 384;
    /** Voice files of this size or more are refused unread. */
    static constexpr std::streamoff kMaxFileSize = 0x100000;

    /** No voices; a zeroed work buffer; the two-point default level-scaling template. */
    FenmarPresetConvertor();
    ~FenmarPresetConvertor() = default;

    FenmarPresetConvertor(const FenmarPresetConvertor&) = delete;
    FenmarPresetConvertor& operator=(const FenmarPresetConvertor&) = delete;

    /**
     * Reads the voices of a classic voice file: 32 packed voices (4096 bytes), 32 single voices
     * (4960 bytes) or one single voice (155 bytes) as raw data when every byte is below 0x80,
     * otherwise the bank and single-voice SysEx messages it holds (at most 256 voices; a
     * single-voice message ends the read with that voice alone). The voices read before stop
     * counting at once. True when voices were read: also when the file fails midway after some
     * (they are kept, with a warning). False, logged, with no voices otherwise.
     */
    bool Load(const std::string& path) override;
    /**
     * Load's reading of an open binary stream, from its start whatever its position; `sourceName`
     * names the stream in log lines.
     */
    bool LoadFromStream(std::istream& in, const std::string& sourceName);
    /** Voices read by the last Load (0 to 256). */
    uint32_t GetNbPresets() override { return mVoiceCount; }
    /**
     * The voice's ten name bytes, blanks trimmed at both ends and the instrument's special
     * characters mapped to text. An index outside the work buffer answers an empty name.
     */
    const std::string& GetPresetName(uint32_t index) override;
    /**
     * The 510 normalised parameter values of a voice, by parameter name. An index outside the
     * work buffer answers an empty list.
     */
    const ParamList& Convert(uint32_t index) override;
    /**
     * The 11 data values of a voice (macro names, algorithm matrix, level-scaling curves). An
     * index outside the work buffer answers an empty list.
     */
    const DataList& ConvertData(uint32_t index) override;

    /** The work buffer (packed voice i at bytes 128 i .. 128 i + 127). */
    const std::vector<uint8_t>& GetVoiceBuffer() const { return mVoiceBuffer; }
    std::vector<uint8_t>& GetVoiceBuffer() { return mVoiceBuffer; }
    /** The default level-scaling curve block (little-endian). */
    const std::array<uint8_t, kLevelScalingTemplateSize>& GetLevelScalingTemplate() const
    {
        return mLevelScalingTemplate;
    }

private:
    /**
     * Takes a file of 4960, 4096 or 155 bytes as raw voices: `voiceCount` gets their number, or 0
     * when the file is not raw voice data (another size, or a byte of 0x80 or more). False, logged,
     * when the file cannot be read.
     */
    bool ReadRawVoices(std::istream& in, std::streamoff size, const std::string& path, uint32_t& voiceCount);
    bool ScanMessages(std::istream& in, const std::string& path);

    std::vector<uint8_t> mVoiceBuffer;
    SysexVoiceScanner mScanner;
    uint32_t mVoiceCount = 0;
    std::string mName;
    ParamList mConvertedParams;
    DataList mConvertedData;
    std::array<uint8_t, kLevelScalingTemplateSize> mLevelScalingTemplate {};
};

} // namespace Ostrand
