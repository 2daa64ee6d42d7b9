#pragma once

#include "effects/AnalogDelayFx.h"
#include "effects/BitCrusherFx.h"
#include "effects/ChorusFx.h"
#include "effects/CompressorFx.h"
#include "effects/DigiDelayFx.h"
#include "effects/EqFx.h"
#include "effects/FilterFx.h"
#include "effects/FlangerFx.h"
#include "effects/OverdriveFx.h"
#include "effects/PhaserFx.h"
#include "effects/ReverbFx.h"

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/** Effect type codes of a slot's "Type" parameter (12 steps); 0 is no effect. */
namespace FxType
{
constexpr int32_t kNone = 0;
constexpr int32_t kAnalogDelay = 1;
constexpr int32_t kChorus = 2;
constexpr int32_t kDigiDelay = 3;
constexpr int32_t kPhaser = 4;
constexpr int32_t kReverb = 5;
constexpr int32_t kFilter = 6;
constexpr int32_t kOverdrive = 7;
constexpr int32_t kFlanger = 8;
constexpr int32_t kBitCrusher = 9;
constexpr int32_t kEqualizer = 10;
constexpr int32_t kCompressor = 11;
constexpr int32_t kCount = 12;
} // namespace FxType

/**
 * One instance of every effect unit, owned by an effect slot and built with it, so that a type
 * change only switches which instance runs and never allocates. The big fixed delay lines are
 * allocated by the units' constructors; the rate-dependent storage by SetSampleRate.
 *
 * Construction and SetSampleRate run on the set-up thread; Clear on the processor's thread.
 */
struct FxSlotUnits
{
    AnalogDelayFx analogDelay;
    ChorusFx chorus;
    DigiDelayFx digiDelay;
    PhaserFx phaser;
    ReverbFx reverb;
    FilterFx filter;
    OverdriveFx overdrive;
    FlangerFx flanger;
    BitCrusherFx bitCrusher;
    EqFx equalizer;
    CompressorFx compressor;

    /** Clears the signal state of the unit of one type (nothing for type 0). Audio thread; no allocation. */
    void Clear(int32_t type) noexcept
    {
        // clang-format off
    switch (type)
        {
        case FxType::kAnalogDelay: analogDelay.Clear(); break;
        case FxType::kChorus: chorus.Clear(); break;
        case FxType::kDigiDelay: digiDelay.Clear(); break;
        case FxType::kPhaser: phaser.Clear(); break;
        case FxType::kReverb: reverb.Clear(); break;
        case FxType::kFilter: filter.Clear(); break;
        case FxType::kOverdrive: overdrive.Clear(); break;
        case FxType::kFlanger: flanger.Clear(); break;
        case FxType::kBitCrusher: bitCrusher.Clear(); break;
        case FxType::kEqualizer: equalizer.Clear(); break;
        case FxType::kCompressor: compressor.Clear(); break;
        default: break;
        }
    }
    // clang-format on

    /** Clears every unit and sets it up for `rate`. Set-up thread: may allocate. */
    void SetSampleRate(float rate)
    {
        for (int32_t type = 1; type < FxType::kCount; ++type)
            Clear(type);
        analogDelay.SetSampleRate(rate);
        chorus.SetSampleRate(rate);
        digiDelay.SetSampleRate(rate);
        phaser.SetSampleRate(rate);
        reverb.SetSampleRate(rate);
        filter.SetSampleRate(rate);
        overdrive.SetSampleRate(rate);
        flanger.SetSampleRate(rate);
        bitCrusher.SetSampleRate(rate);
        equalizer.SetSampleRate(rate);
        compressor.SetSampleRate(rate);
    }
};

} // namespace Ostrand::FenmarSynth
