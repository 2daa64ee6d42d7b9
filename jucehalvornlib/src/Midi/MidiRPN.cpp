#include "Midi/MidiRPN.h"

#include "Log.h"

#include <algorithm>
#include <bitset>

namespace Halvorn::JuceHalvornLib
{

std::optional<MidiRPNMessage> MidiRPN::FeedControlChange(int32_t controller, int32_t value, int32_t channel)
{
    const uint8_t byte = static_cast<uint8_t>(std::clamp(value, 0, 127));
    switch (controller)
    {
    case 6:
    case 38:
    case 98:
    case 99:
    case 100:
    case 101:
        break;
    default:
        return std::nullopt;
    }

    if (channel != mChannel)
    {
        // Data bytes of one channel never combine with those of another; the number stays.
        mDataHigh = kNotReceived;
        mDataLow = kNotReceived;
        mChannel = channel;
    }

    switch (controller)
    {
    case 99:
    case 101:
        mNumberHigh = byte;
        mNrpn = controller == 99;
        mDataHigh = mDataLow = kNotReceived;
        return std::nullopt;
    case 98:
    case 100:
        mNumberLow = byte;
        mNrpn = controller == 98;
        mDataHigh = mDataLow = kNotReceived;
        return std::nullopt;
    case 6:
        mDataHigh = byte;
        break;
    default: // 38
        mDataLow = byte;
        break;
    }

    if (((mNumberHigh | mNumberLow | mDataHigh | mDataLow) & kNotReceived) != 0)
        return std::nullopt;

    MidiRPNMessage message;
    message.mNumber = mNumberHigh * 128 + mNumberLow;
    message.mValue = mDataHigh * 128 + mDataLow;
    message.mNrpn = mNrpn;
    message.mChannel = mChannel;

    CLog* log = CLog::GetInstance();
    if (log->IsEnabled("midi", CLog::kDebug))
    {
        const char* kind = mNrpn ? "NPRN" : "RPN";
        log->LogIfEnabled("midi", CLog::kDebug, "<== ", kind, " Param MSB : ", std::bitset<7>(mNumberHigh).to_string(),
                          " LSB : ", std::bitset<7>(mNumberLow).to_string(), " => ", message.mNumber);
        log->LogIfEnabled("midi", CLog::kDebug, "<== ", kind, " Data  MSB : ", std::bitset<7>(mDataHigh).to_string(),
                          " LSB : ", std::bitset<7>(mDataLow).to_string(), " => ", message.mValue);
    }

    mNumberHigh = mNumberLow = mDataHigh = mDataLow = kNotReceived;
    mNrpn = false;
    return message;
}

double MidiRPN::ToNormalized(int32_t value)
{
    return std::clamp(double(value) / 16383.0, 0.0, 1.0);
}

} // namespace Halvorn::JuceHalvornLib
