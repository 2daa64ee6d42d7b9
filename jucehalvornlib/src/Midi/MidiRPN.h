#pragma once

#include <cstdint>
#include <optional>

namespace Halvorn::JuceHalvornLib
{

/** A complete RPN or NRPN message gathered from its controller messages. */
struct MidiRPNMessage
{
    int32_t mNumber = 0; // 14-bit parameter number
    int32_t mValue = 0;  // 14-bit data
    bool mNrpn = false;
    int32_t mChannel = 0;
};

/**
 * Turns the controller messages of a registered (RPN) or non-registered (NRPN) parameter number
 * back into one message: controllers 101/100 (RPN) or 99/98 (NRPN) choose the number, 6 and 38
 * carry the data; the message is complete when 38 or 6 arrives with all four bytes received.
 * A message on another channel drops the data bytes gathered so far; a complete message clears
 * the whole sequence.
 *
 * One instance per sequence source; not thread-safe (the controller feeds it on the message thread).
 */
class MidiRPN
{
public:
    /** How a 14-bit value maps to a normalised value; the controller uses kUnsigned14Bit. */
    enum Format : int32_t
    {
        kFormat0 = 0,
        kUnsigned14Bit = 1,
    };

    /** Number bytes received as 0 (so data alone selects RPN 0), no channel yet. */
    MidiRPN() = default;
    virtual ~MidiRPN() = default;

    /**
     * Feeds one controller message (`value` 0..127; others are clamped). Controllers other than
     * 6, 38 and 98..101 change nothing. A completed message is logged ("midi", debug) and returned.
     */
    std::optional<MidiRPNMessage> FeedControlChange(int32_t controller, int32_t value, int32_t channel);

    /** The unsigned 14-bit value as a normalised value: value / 16383, kept within 0..1. Any thread. */
    static double ToNormalized(int32_t value);

private:
    /** A byte with bit 7 set has not been received. */
    static constexpr uint8_t kNotReceived = 0x80;

    uint8_t mNumberHigh = 0;
    uint8_t mNumberLow = 0;
    uint8_t mDataHigh = 0;
    uint8_t mDataLow = 0;
    int32_t mChannel = -1;
    bool mNrpn = false;
};

} // namespace Halvorn::JuceHalvornLib
