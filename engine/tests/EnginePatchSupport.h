#pragma once

#include "ProcessorInterface.h"

#include <cstdint>

namespace Ostrand::FenmarSynth::Testing
{

/** Index of operator op's parameter `local` (0..153). */
constexpr uint32_t OperatorIndex(int op, uint32_t local)
{
    return 18 + uint32_t(op) * 154 + local;
}

/**
 * A plain two-operator patch: operator 2 modulates carrier operator 1 (both at ratio 1), classic
 * envelopes at full rate and level, no transposition, note 69 at 440 Hz.
 */
inline void SetSimplePatch(Halvorn::Processor::IProcessor& p, float modulatorLevel = 0.5f)
{
    p.SetParameterValue(1676, 0.5f);           // KeyTranspose: none
    p.SetParameterValue(1677, 64.0f / 127.0f); // Tuning step 64
    p.SetParameterValue(1944, 0.5f);           // MasterVol: a stored 0 would be -80 dB after a set-up
    for (int op = 0; op < 2; ++op)
    {
        p.SetParameterValue(OperatorIndex(op, 0), 1.0f);         // Mute: sounding
        p.SetParameterValue(OperatorIndex(op, 6), 2.0f / 65.0f); // FreqCoarse: ratio 1
        p.SetParameterValue(OperatorIndex(op, 9), 0.5f);         // Detune: none
        p.SetParameterValue(OperatorIndex(op, 150), op == 0 ? 1.0f : modulatorLevel);
        for (uint32_t i = 0; i < 4; ++i)
        {
            p.SetParameterValue(OperatorIndex(op, 16 + 4 + i), 1.0f);                // FenmarRate1..4
            p.SetParameterValue(OperatorIndex(op, 16 + 8 + i), i < 3 ? 1.0f : 0.0f); // FenmarLevel1..4
        }
    }
    // AlgMatrix: row 0 marks operator 1 as the carrier, row 1 lets operator 2 modulate it.
    uint8_t alg[6] = { 0x81, 0, 0, 0, 0, 0 };
    int32_t size = 6;
    p.SetParameterData(1962, alg, &size);
}

/** The four slots hold reverb, chorus, digital delay and equaliser, half wet, in serial routing. */
inline void SetHeavyEffects(Halvorn::Processor::IProcessor& p)
{
    const int types[4] = { 5, 2, 3, 10 }; // item numbers of 12 effect types
    for (uint32_t slot = 0; slot < 4; ++slot)
    {
        p.SetParameterValue(1690 + slot * 63, float(types[slot]) / 11.0f); // type
        p.SetParameterValue(1690 + slot * 63 + 2, 0.5f);                   // DryWet
    }
}

} // namespace Ostrand::FenmarSynth::Testing
