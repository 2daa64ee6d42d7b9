#include "preset/SysexVoiceScanner.h"

#include "LogMacros.h"
#include "Preset/PresetHeader.h"

#include <istream>

namespace Ostrand
{

namespace
{
constexpr const char* kCategory = "preset";
constexpr size_t kBlockSize = 32;
constexpr uint8_t kSysexStart = 0xF0;
constexpr uint8_t kSysexEnd = 0xF7;
constexpr uint8_t kManufacturerId = 0x43;
constexpr uint8_t kSingleVoiceFormat = 0x00;
constexpr uint8_t kBankFormat = 0x09;
} // namespace

SysexVoiceScanner::Result SysexVoiceScanner::Scan(std::istream& in, std::span<uint8_t, kVoiceBufferSize> voices,
                                                  const std::string& sourceName)
{
    mVoices = voices.data();
    mState = kIdle;
    mByteCounter = 0;
    mBankFlag = false;
    mStore = nullptr;
    mVoiceCount = 0;
    mOffset = 0;
    mSourceName = &sourceName;
    mEnd = End::kEndOfStream;

    char block[kBlockSize];
    bool over = false;
    while (!over)
    {
        in.read(block, kBlockSize);
        const std::streamsize got = in.gcount();
        for (std::streamsize i = 0; i < got && !over; ++i, ++mOffset)
            over = Feed(uint8_t(block[i]));
        if (over || got == std::streamsize(kBlockSize))
            continue;
        // A short block: the end of the stream, or a failure before it.
        mEnd = (in.eof() && !in.bad()) ? End::kEndOfStream : End::kReadError;
        over = true;
    }
    mVoices = nullptr;
    mStore = nullptr;
    mSourceName = nullptr;
    return { mEnd, mVoiceCount };
}

bool SysexVoiceScanner::Feed(uint8_t byte)
{
    switch (mState)
    {
    case kIdle:
        if (byte == kSysexStart)
        {
            mMessageOffset = mOffset;
            mState = kManufacturer;
        }
        return false;
    case kManufacturer:
        mState = byte == kManufacturerId ? kSubStatus : kIdle;
        return false;
    case kSubStatus:
        // Sub-status 0 (a dump) on any of the 16 MIDI channels.
        mState = byte < 0x10 ? kFormat : kIdle;
        return false;
    case kFormat:
        if (byte == kSingleVoiceFormat || byte == kBankFormat)
        {
            mBankFlag = byte == kBankFormat;
            mState = kCountHigh;
        }
        else
        {
            mState = kIdle;
        }
        return false;
    case kCountHigh:
        mByteCounter = byte;
        mState = kCountLow;
        return false;
    case kCountLow:
        if (mByteCounter < 0x80 && byte < 0x80)
            StartMessage((mByteCounter << 7) | byte);
        else
            StartMessage((mByteCounter << 8) | byte);
        return false;
    case kStoring:
        *mStore++ = uint8_t(byte & 0x7F);
        mDataSum += byte & 0x7F;
        if (--mByteCounter == 0)
            mState = kChecksum;
        return false;
    case kChecksum:
        mChecksum = byte;
        mState = kEndOfExclusive;
        return false;
    case kEndOfExclusive:
        mState = kIdle;
        // Without its F7 the message is dropped; the voices counted so far stay untouched.
        return byte == kSysexEnd && AcceptMessage();
    }
    return false;
}

void SysexVoiceScanner::StartMessage(uint32_t count)
{
    mDataSum = 0;
    if (mBankFlag && count == kBankDataSize)
    {
        // mVoiceCount is at most 224 here (the scan ends at 256), so the bank fits the buffer.
        mStore = mVoices + size_t(mVoiceCount) * SysexVoicePacking::kPackedVoiceSize;
        mByteCounter = count;
        mState = kStoring;
    }
    else if (!mBankFlag && count == SysexVoicePacking::kSingleVoiceSize)
    {
        // Staged apart, so a single voice whose message turns out incomplete leaves the bank
        // voices already read as they were.
        mStore = mSingleVoice.data();
        mByteCounter = count;
        mState = kStoring;
    }
    else
    {
        mState = kIdle;
    }
}

bool SysexVoiceScanner::AcceptMessage()
{
    // Real banks often carry wrong checksums: they are kept, with a warning.
    if (((mDataSum + mChecksum) & 0x7F) != 0)
        WarnAboutChecksum();
    if (!mBankFlag)
    {
        SysexVoicePacking::PackSingleVoice(mVoices, mSingleVoice.data());
        mVoiceCount = 1;
        mEnd = End::kSingleVoice;
        return true;
    }
    mVoiceCount += kBankVoiceCount;
    if (mVoiceCount < kMaxVoiceCount)
        return false;
    mEnd = End::kVoiceLimit;
    return true;
}

void SysexVoiceScanner::WarnAboutChecksum() const
{
    const unsigned expectedChecksum = (0x80 - (mDataSum & 0x7F)) & 0x7F;
    const unsigned foundChecksum = mChecksum;
    const char* kind = mBankFlag ? "bank message" : "single-voice message";
    HLOG_WARNING(kCategory,
                 std::string("Wrong checksum in the ") + kind + " at byte " + std::to_string(mMessageOffset) + " of " +
                     Halvorn::JuceHalvornLib::QuotePath(*mSourceName) + "; its voices are kept",
                 HLOG_VAR(expectedChecksum), HLOG_VAR(foundChecksum));
}

} // namespace Ostrand
