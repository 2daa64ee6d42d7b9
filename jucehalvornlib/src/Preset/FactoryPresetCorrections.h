#pragma once

#include "Preset/PresetData.h"

#include <cstdint>

namespace Halvorn::JuceHalvornLib
{

/**
 * Corrections of the factory presets of other instruments of the family: sound settings that their
 * older factory banks left switched off or unrouted are switched on or given a default routing
 * when such a preset is read. A step of every pass of the preset upgrade; none concerns this
 * instrument or the multi-instrument host.
 *
 * Values are read and written by plain name (no part prefix, even in a part's pass); reading a
 * value creates it with 0 when the record lacks it, except the amount lookups of instrument 36.
 * Every comparison with a constant is exact in single precision.
 *
 * Not applied: the per-voice vibrato correction of instrument 26, the modulation-envelopes switch
 * of instrument 27 and the pedal-slot routing of instrument 59, whose parameter names belong to
 * parameter sets this plug-in does not carry.
 *
 * Stateless: any thread, on a record no other thread uses meanwhile.
 */
class FactoryPresetCorrections
{
public:
    /**
     * Applies the corrections of `partInstrumentId` when the record's header is a factory preset.
     * Idempotent except for instrument 2, whose filter-input correction fills the next empty input
     * at every run.
     */
    static void Apply(PresetData& preset, int32_t partInstrumentId);

private:
    static void CorrectModulationSlots3(PresetData& preset);
    static void CorrectEqualizer28(PresetData& preset);
    static void CorrectTremoloVibrato11(PresetData& preset);
    static void CorrectPreampVibrato59(PresetData& preset);
    static void CorrectChorus38(PresetData& preset);
    static void CorrectFilterInput2(PresetData& preset);
    static void CorrectTremoloEnvelope14(PresetData& preset);
    static void CorrectVibrato13(PresetData& preset);
    static void CorrectResonator12(PresetData& preset);
    static void CorrectIndexEnvelopes15(PresetData& preset);
    static void CorrectFunctionGenerator27(PresetData& preset);
    static void CorrectModulationRouting8(PresetData& preset);
    static void CorrectStepSequencer36(PresetData& preset);
};

} // namespace Halvorn::JuceHalvornLib
