#include "operators/AlgorithmCompiler.h"

#include <bit>

namespace Ostrand::FenmarSynth
{

AlgorithmRows AlgorithmCompiler::Unpack(const uint8_t* block) noexcept
{
    uint64_t value = 0;
    for (int32_t i = 0; i < 6; ++i)
        value |= static_cast<uint64_t>(block[i]) << (8 * i);
    AlgorithmRows rows {};
    for (int32_t i = 0; i < 7; ++i)
        rows[i] = static_cast<uint8_t>((value >> (6 * i)) & 0x3F);
    rows[7] = 0;
    return rows;
}

CompiledAlgorithm AlgorithmCompiler::Compile(const AlgorithmRows& rows) noexcept
{
    CompiledAlgorithm out;
    int32_t feedbackSource = 0; // the operator whose output feeds the voice feedback pair (0 = none yet)
    int32_t sumTarget = 0;      // the operator that takes the running sum as its input (0 = none)
    for (int32_t k = kOperatorCount; k >= 1; --k)
    {
        const uint8_t row = rows[k] & 0x3F;
        const uint8_t above = static_cast<uint8_t>(0x3F & ~((1u << k) - 1)); // operators k+1 .. 6
        const uint8_t atOrBelow = static_cast<uint8_t>((1u << k) - 1);       // operators 1 .. k
        uint8_t c = 0;
        if ((row & above) == 0)
            c |= kAlgNoInput;
        if (k == sumTarget)
            c |= kAlgTakeSum;
        if (feedbackSource == 0 && (row & atOrBelow) != 0)
        {
            c |= kAlgFeedbackIn;
            feedbackSource = std::countr_zero(static_cast<uint32_t>(row & atOrBelow)) + 1;
        }
        if ((rows[0] >> (k - 1)) & 1)
            c |= kAlgCarrier;
        if (k == feedbackSource)
            c |= kAlgFeedbackSource;
        const uint8_t self = static_cast<uint8_t>(1u << (k - 1));
        for (int32_t j = k - 1; j >= 1; --j)
        {
            const uint8_t rj = rows[j] & 0x3F;
            if ((rj & self) != 0 && (rj & ~self) != 0)
            {
                c |= kAlgAddToSum;
                sumTarget = j;
                break;
            }
        }
        out.mControl[k - 1] = c;
    }
    const int32_t carriers = std::popcount(static_cast<uint32_t>(rows[0] & 0x3F));
    out.mCarrierCountMinusOne = static_cast<uint8_t>(carriers > 0 ? carriers - 1 : 0);
    out.mNoFeedback = feedbackSource == 0 ? 1 : 0;
    return out;
}

} // namespace Ostrand::FenmarSynth
