#pragma once

#include "preset/SysexVoicePacking.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

namespace Ostrand
{

/**
 * Finds the voice messages of the classic instrument in a byte stream: 32-voice bank messages
 * (F0 43 0n 09 20 00, 4096 data bytes, checksum, F7) and single-voice messages (F0 43 0n 00 01 1B,
 * 155 data bytes, checksum, F7), with anything in between. Bank voices are stored in file order
 * into the converter's voice buffer; a single voice is staged apart and, once its message is
 * complete, packed into voice 0 and ends the scan. One scan at a time; message thread.
 */
class SysexVoiceScanner
{
public:
    static constexpr size_t kVoiceBufferSize = 32768;
    static constexpr uint32_t kMaxVoiceCount = kVoiceBufferSize / SysexVoicePacking::kPackedVoiceSize;
    static constexpr uint32_t kBankVoiceCount = 32;
    static constexpr size_t kBankDataSize = kBankVoiceCount * SysexVoicePacking::kPackedVoiceSize;

    /** How a scan ended. */
    enum class End
    {
        kEndOfStream, ///< every byte was looked at
        kSingleVoice, ///< a complete single-voice message: voice 0 alone
        kVoiceLimit,  ///< eight banks (256 voices) read; the rest is not looked at
        kReadError,   ///< the stream failed before its end
    };

    struct Result
    {
        End mEnd = End::kEndOfStream;
        /** Voices complete in the buffer (0 to 256). */
        uint32_t mVoiceCount = 0;
    };

    /**
     * Reads `in` from its current position in blocks of 32 bytes and stores the voices found into
     * `voices` (the converter's 256-voice buffer). `sourceName` names the file in the warning
     * logged for a message whose checksum does not match (such messages are kept).
     */
    Result Scan(std::istream& in, std::span<uint8_t, kVoiceBufferSize> voices, const std::string& sourceName);

private:
    enum State
    {
        kIdle,
        kManufacturer,
        kSubStatus,
        kFormat,
        kCountHigh,
        kCountLow,
        kStoring,
        kChecksum,
        kEndOfExclusive,
    };

    /** Takes one byte; true when the scan is over. */
    bool Feed(uint8_t byte);
    void StartMessage(uint32_t count);
    /** The message is complete; true when the scan is over. */
    bool AcceptMessage();
    void WarnAboutChecksum() const;

    uint8_t* mVoices = nullptr;
    std::array<uint8_t, SysexVoicePacking::kSingleVoiceSize> mSingleVoice {};
    State mState = kIdle;
    uint32_t mByteCounter = 0;
    bool mBankFlag = false;
    uint8_t* mStore = nullptr;
    uint32_t mDataSum = 0;
    uint8_t mChecksum = 0;
    uint32_t mVoiceCount = 0;
    uint64_t mOffset = 0;
    uint64_t mMessageOffset = 0;
    const std::string* mSourceName = nullptr;
    End mEnd = End::kEndOfStream;
};

} // namespace Ostrand
