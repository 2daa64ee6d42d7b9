#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Halvorn::WrapperLib
{

/**
 * What the data parameter "ParamIdMidiAssignmentChanged" receives after each assignment change, so
 * that the editor and the hardware learn which control now drives which parameter. Its bytes are
 * the value itself, so the layout is fixed: 24 bytes, the two trailing bytes always zero.
 *
 * Not to be confused with JuceHalvornLib::MidiCCAssignment, the binding stored in a configuration.
 * A plain value; any thread.
 */
struct MidiCCAssignment
{
    int32_t mParamId = -1;
    int32_t mController = -1; // -1 when unassigned
    int32_t mChannel = -1;    // -1 when unassigned
    float mMin = 0.0f;
    float mMax = 1.0f;
    uint8_t mRelative = 0;
    uint8_t mConfiguration = 0; // 0 the current configuration, 1 the fallback one
    uint8_t mPadding[2] = { 0, 0 };

    /** The record as the parameter stores it (padding included, so equal records give equal bytes). */
    std::array<uint8_t, 24> ToBytes() const
    {
        std::array<uint8_t, 24> bytes {};
        std::memcpy(bytes.data(), this, bytes.size());
        return bytes;
    }
};
static_assert(sizeof(MidiCCAssignment) == 24, "the record's bytes are a stored parameter value");
static_assert(offsetof(MidiCCAssignment, mMin) == 12 && offsetof(MidiCCAssignment, mRelative) == 20 &&
                  offsetof(MidiCCAssignment, mPadding) == 22,
              "no hidden padding: every byte of the record is one of its fields");

} // namespace Halvorn::WrapperLib
