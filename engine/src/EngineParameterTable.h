#pragma once

#include "ProcessorInterface.h"

#include <cstdint>

namespace Ostrand::FenmarSynth
{

/**
 * The engine's flat table of 1972 parameters: indices 0 to 1961 are normalised float values,
 * 1962 to 1971 are data blocks of fixed size. The bundle binds its parameters to these by name,
 * so every name, index and step count is part of the engine's interface.
 *
 * Stateless and allocation-free; any thread may call it.
 */
class EngineParameterTable
{
public:
    static constexpr uint32_t kParameterCount = 1972;
    static constexpr uint32_t kValueCount = 1962; // float parameters 0 .. 1961

    // Blocks: first index, instance count and parameters per instance.
    static constexpr uint32_t kFeedback = 0;
    static constexpr uint32_t kLfoFirst = 1;
    static constexpr uint32_t kLfoCount = 2;
    static constexpr uint32_t kLfoSize = 7;
    static constexpr uint32_t kLfo1PmDepth = 15;
    static constexpr uint32_t kLfo1AmDepth = 16;
    static constexpr uint32_t kPitchModSens = 17;
    static constexpr uint32_t kOperatorFirst = 18;
    static constexpr uint32_t kOperatorCount = 6;
    static constexpr uint32_t kOperatorSize = 154;
    static constexpr uint32_t kOperatorEnvelopeLocal = 16; // amplitude envelope inside an operator block
    static constexpr uint32_t kPitchEnvAmount = 942;
    static constexpr uint32_t kEnvelopeSize = 127;
    static constexpr uint32_t kPitchEnvelopeFirst = 943;
    static constexpr uint32_t kModEnvelopeFirst = 1070;
    static constexpr uint32_t kModEnvelopeCount = 2;
    static constexpr uint32_t kModSourceFirst = 1324;
    static constexpr uint32_t kModDestFirst = 1348;
    static constexpr uint32_t kModSlotCount = 24;
    static constexpr uint32_t kModAmountFirst = 1372;
    static constexpr uint32_t kModAmountCount = 192;
    static constexpr uint32_t kModLevel = 1564;
    static constexpr uint32_t kSeqValueFirst = 1572;
    static constexpr uint32_t kSeqRampFirst = 1604;
    static constexpr uint32_t kSeqGateFirst = 1636;
    static constexpr uint32_t kSeqStepCount = 32;
    static constexpr uint32_t kSeqState = 1668;
    static constexpr uint32_t kFxFirst = 1690;
    static constexpr uint32_t kFxCount = 4;
    static constexpr uint32_t kFxSize = 63;
    static constexpr uint32_t kFxMix1 = 1942;
    static constexpr uint32_t kAllNotesOff = 1955;
    static constexpr uint32_t kMtsHasMaster = 1960;
    static constexpr uint32_t kMtsRetuningMode = 1961;

    // Data blocks.
    static constexpr uint32_t kAlgMatrix = 1962;
    static constexpr uint32_t kLevelScaleDataFirst = 1963; // operators 1 .. 6
    static constexpr uint32_t kOscopeFreq = 1969;
    static constexpr uint32_t kOscopeSampleRate = 1970;
    static constexpr uint32_t kOscopeStream = 1971;
    static constexpr uint32_t kAlgMatrixSize = 6;
    static constexpr uint32_t kLevelScaleDataSize = 384;
    static constexpr uint32_t kOscopeFreqSize = 24;
    static constexpr uint32_t kOscopeSampleRateSize = 4;
    static constexpr uint32_t kOscopeStreamSize = 8;

    /**
     * Completes the caller's pre-filled record for one index: writes the name (bounded to 256
     * bytes), the step count where it is non-zero, and kind 0 with the size for data blocks.
     * Nothing else is touched. An index above 1971 writes nothing and returns false.
     */
    static bool Describe(uint32_t index, Halvorn::Processor::ParamInfo& info) noexcept;

    /** Byte size of the data block at this index; 0 for float parameters and unknown indices. */
    static uint32_t GetDataBlockSize(uint32_t index) noexcept;
};

} // namespace Ostrand::FenmarSynth
