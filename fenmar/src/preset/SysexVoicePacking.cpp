#include "preset/SysexVoicePacking.h"

namespace Ostrand::SysexVoicePacking
{

void PackSingleVoice(uint8_t* packed, const uint8_t* single)
{
    for (size_t k = 0; k < kOperatorCount; ++k)
    {
        const uint8_t* s = single + kSingleOperatorSize * k;
        uint8_t* d = packed + kPackedOperatorSize * k;
        // Rates, levels, break point and both depths keep one byte each.
        for (size_t i = 0; i <= 10; ++i)
            d[i] = s[i];
        d[11] = uint8_t((s[11] & 0x03) | ((s[12] << 2) & 0x0C)); // left / right curve
        d[12] = uint8_t((s[13] & 0x07) | ((s[20] << 3) & 0x78)); // rate scaling / detune
        d[13] = uint8_t((s[14] & 0x03) | ((s[15] << 2) & 0x1C)); // AM sensitivity / velocity
        d[14] = s[16];                                           // output level
        d[15] = uint8_t((s[17] & 0x01) | ((s[18] << 1) & 0x3E)); // oscillator mode / coarse
        d[16] = s[19];                                           // fine
    }
    for (size_t i = 0; i < 8; ++i)
        packed[102 + i] = single[126 + i];                                     // pitch envelope rates and levels
    packed[110] = single[134];                                                 // algorithm, as it is
    packed[111] = uint8_t((single[135] & 0x07) | ((single[136] << 3) & 0x08)); // feedback / key sync
    for (size_t i = 0; i < 4; ++i)
        packed[112 + i] = single[137 + i]; // LFO speed, delay, pitch and amplitude depth
    packed[116] = uint8_t((single[141] & 0x01) | ((single[142] << 1) & 0x0E) | ((single[143] << 4) & 0x70));
    packed[117] = single[144]; // transpose
    for (size_t i = 0; i < kNameLength; ++i)
        packed[kPackedNameOffset + i] = single[145 + i];
}

} // namespace Ostrand::SysexVoicePacking
