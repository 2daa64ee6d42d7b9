// Corrections of factory presets of other instruments: which values are switched on or routed,
// which are created by reading, and when nothing changes.
#include "Preset/FactoryPresetCorrections.h"

#include "Preset/PresetUpgrade.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace Halvorn::JuceHalvornLib;

namespace
{
using Values = std::map<std::string, float>;

constexpr float k8Of15 = 0.53333336f;
constexpr float k11Of35 = 0.31428573f;
constexpr float k95Of159 = 0.5974843f;
constexpr float k4Of13 = 0.30769232f;
constexpr float k2Of23 = 0.08695652f;

PresetData Factory(int32_t instrumentId, Values values, const std::string& pack = "Classics")
{
    PresetData preset;
    preset.id.name = "Factory sound";
    preset.id.packName = pack;
    preset.id.instrumentId = instrumentId;
    preset.id.isFactory = true;
    preset.parameters = std::move(values);
    return preset;
}

/** The eight modulation slots of instrument 3 with every input at 0 except the given ones. */
Values Slots3(const Values& changes)
{
    Values values;
    for (int slot = 1; slot <= 8; ++slot)
        values["MODULATION0" + std::to_string(slot) + "_INPUT"] = 0.0f;
    for (const auto& [name, value] : changes)
        values[name] = value;
    return values;
}

/** The sources instrument 8 reads, all 0, with the given changes. */
Values Sources8(const Values& changes)
{
    Values values { { "VCF Modulation Source", 0.0f },
                    { "VCO1 Modulation Source", 0.0f },
                    { "VCO2 Modulation Source", 0.0f } };
    for (int n = 1; n <= 8; ++n)
        values["Modulation " + std::to_string(n) + " Source"] = 0.0f;
    for (const auto& [name, value] : changes)
        values[name] = value;
    return values;
}

struct Case
{
    const char* label;
    int32_t instrumentId;
    Values before;
    Values after;
};
} // namespace

TEST(FactoryPresetCorrectionsTest, CorrectionsGiveTheseValuesAndCreateWhatTheyRead)
{
    const Case cases[] = {
        { "28 without equaliser entries",
          28,
          {},
          { { "Equalizer Low Shelf Active", 1.0f },
            { "Equalizer Low Shelf Gain", 0.5f },
            { "Equalizer High Shelf Active", 1.0f },
            { "Equalizer High Shelf Gain", 0.5f } } },
        { "28 with the low shelf on",
          28,
          { { "Equalizer Low Shelf Active", 1.0f }, { "Equalizer Low Shelf Gain", 0.2f } },
          { { "Equalizer Low Shelf Active", 1.0f },
            { "Equalizer Low Shelf Gain", 0.2f },
            { "Equalizer High Shelf Active", 1.0f },
            { "Equalizer High Shelf Gain", 0.5f } } },
        { "3: the last slot at 0.8 is routed",
          3,
          { { "MODULATION05_INPUT", 0.8f }, { "MODULATION07_INPUT", 0.8f } },
          Slots3({ { "MODULATION05_INPUT", 0.8f },
                   { "MODULATION07_INPUT", k8Of15 },
                   { "MODULATION07_AMOUNT", 0.5f },
                   { "MODULATION07_OUTPUT", k11Of35 } }) },
        { "3: no slot at 0.8", 3, {}, Slots3({}) },
        { "3: a slot already routed",
          3,
          { { "MODULATION02_INPUT", k8Of15 }, { "MODULATION02_OUTPUT", k11Of35 }, { "MODULATION05_INPUT", 0.8f } },
          Slots3({ { "MODULATION02_INPUT", k8Of15 },
                   { "MODULATION02_OUTPUT", k11Of35 },
                   { "MODULATION05_INPUT", 0.8f } }) },
        { "11 tremolo off, vibrato on",
          11,
          { { "Tremolo Depth", 0.7f }, { "Vibrato On/Off", 1.0f }, { "Vibrato Rate", 0.4f } },
          { { "Tremolo On/Off", 0.0f },
            { "Tremolo Depth", 0.0f },
            { "Tremolo Rate", 0.0f },
            { "Vibrato On/Off", 1.0f },
            { "Vibrato Rate", 0.4f } } },
        { "59 preamp vibrato off",
          59,
          { { "Keyboard Model", 0.2f }, { "Preamp Vibrato Intensity", 0.9f } },
          { { "Keyboard Model", 0.2f },
            { "Preamp Vibrato On", 0.0f },
            { "Preamp Vibrato Intensity", 0.0f },
            { "Preamp Vibrato Speed", 0.5f } } },
        { "38 chorus upper off",
          38,
          { { "Organ Chorus Type", 0.6f } },
          { { "Chorus Upper", 0.0f }, { "Organ Chorus Type", 0.0f } } },
        { "2 fills the second FM input and resets the fourth slice",
          2,
          { { "TRANCHE2U_1", 0.1f }, { "TRANCHE2U_2", 0.2f }, { "TRANCHE2U_3", 0.3f }, { "TRANCHE2U_4", 1.0f } },
          { { "IN_FM2_FILTRE1", k95Of159 },
            { "AMOUNT_FM2_FILTRE1", 0.5f },
            { "TRANCHE2U_1", 0.1f },
            { "TRANCHE2U_2", 0.2f },
            { "TRANCHE2U_3", 0.3f },
            { "TRANCHE2U_4", 0.5f } } },
        { "2 routes the ring modulator for the low filters",
          2,
          { { "IN_FM2_FILTRE1", 0.1f },
            { "IN_FM3_FILTRE1", 0.1f },
            { "IN_FM1_FILTRE1", 0.1f },
            { "SELECT_FILTRE1", 1.0f },
            { "TRANCHE2U_1", 0.5f } },
          { { "IN_FM2_FILTRE1", 0.1f },
            { "IN_FM3_FILTRE1", 0.1f },
            { "IN_FM1_FILTRE1", 0.1f },
            { "SELECT_FILTRE1", 1.0f },
            { "IN_RM1_FILTRE1", k95Of159 },
            { "AMOUNT_RES_FILTRE1", 0.5f },
            { "TRANCHE2U_1", 0.5f } } },
        { "14 switches off",
          14,
          { { "AR Env On/Off", 1.0f } },
          { { "Tremolo On/Off", 0.0f },
            { "Tremolo Rate", 0.0f },
            { "Tremolo Ratio", 0.0f },
            { "AR Env On/Off", 1.0f } } },
        { "13 without vibrato",
          13,
          {},
          { { "Vibrato_Amp", 0.0f },
            { "Voice1_Osc1_Vibrato", 1.0f },
            { "Voice1_Osc2_Vibrato", 1.0f },
            { "Voice1_Filter_Vibrato", 1.0f } } },
        { "13 stops at the first nonzero", 13, { { "Vibrato_Amp", 0.4f } }, { { "Vibrato_Amp", 0.4f } } },
        { "12 resonator mode 0",
          12,
          {},
          { { "Resonator Mode", 0.0f },
            { "Resonator Cutoff 1", 0.83f },
            { "Resonator Cutoff 2", 0.83f },
            { "Resonator Cutoff 3", 0.83f },
            { "Resonator Gain 1", 1.0f },
            { "Resonator Gain 2", 0.0f },
            { "Resonator Gain 3", 0.0f } } },
        { "15 second partial modulated",
          15,
          { { "Partial Modulation 2", 0.3f } },
          { { "Partial Modulation 1", 0.0f },
            { "Index Envelope Sustain 1", 1.0f },
            { "Partial Modulation 2", 0.3f } } },
        { "8 adds a routing in the first free slot",
          8,
          { { "Modulation 1 Source", 0.2f } },
          Sources8({ { "Modulation 1 Source", 0.2f },
                     { "Modulation 2 Source", 1.0f },
                     { "Modulation 2 Amount", 0.5f },
                     { "Modulation 2 Destination", k4Of13 } }) },
        { "8 with a slot already routed",
          8,
          { { "Modulation 3 Source", 0.875f }, { "Modulation 3 Destination", k4Of13 } },
          Sources8({ { "Modulation 3 Source", 0.875f }, { "Modulation 3 Destination", k4Of13 } }) },
        { "8 with the filter source at 0.5",
          8,
          { { "VCF Modulation Source", 0.5f } },
          Sources8({ { "VCF Modulation Source", 0.5f } }) },
    };
    for (const Case& c : cases)
    {
        PresetData preset = Factory(c.instrumentId, c.before);
        FactoryPresetCorrections::Apply(preset, c.instrumentId);
        EXPECT_EQ(preset.parameters, c.after) << c.label;

        if (c.instrumentId != 2)
        {
            const Values once = preset.parameters;
            FactoryPresetCorrections::Apply(preset, c.instrumentId);
            EXPECT_EQ(preset.parameters, once) << c.label << " (second run)";
        }

        PresetData user = Factory(c.instrumentId, c.before);
        user.id.isFactory = false;
        FactoryPresetCorrections::Apply(user, c.instrumentId);
        EXPECT_EQ(user.parameters, c.before) << c.label << " (user preset)";
    }
}

TEST(FactoryPresetCorrectionsTest, FilterInputsOfInstrument2FillOneMoreAtEveryRun)
{
    PresetData preset = Factory(2, {});
    FactoryPresetCorrections::Apply(preset, 2);
    EXPECT_EQ(preset.parameters.at("IN_FM2_FILTRE1"), k95Of159);
    EXPECT_EQ(preset.parameters.count("IN_FM3_FILTRE1"), 0u);
    FactoryPresetCorrections::Apply(preset, 2);
    EXPECT_EQ(preset.parameters.at("IN_FM3_FILTRE1"), k95Of159);
    EXPECT_EQ(preset.parameters.at("AMOUNT_FM3_FILTRE1"), 0.5f);
}

TEST(FactoryPresetCorrectionsTest, StepSequencerOfInstrument36GetsAModulationColumn)
{
    // Idle sequencer, no destination yet: the first column whose six amounts are free.
    PresetData preset = Factory(36, { { "GroupModulations_Src3_Out0_Amount", 0.7f } });
    FactoryPresetCorrections::Apply(preset, 36);
    EXPECT_EQ(preset.parameters.at("Param2_ModDest"), k2Of23);
    EXPECT_EQ(preset.parameters.at("GroupModulations_Src2_Out1_Amount"), 0.501f);
    EXPECT_EQ(preset.parameters.at("Param1_ModDest"), 0.0f);
    const Values once = preset.parameters;
    FactoryPresetCorrections::Apply(preset, 36);
    EXPECT_EQ(preset.parameters, once);

    // An existing destination gets its amount only when the amount is missing.
    PresetData routed = Factory(
        36,
        { { "Param3_ModDest", k2Of23 }, { "Param4_ModDest", k2Of23 }, { "GroupModulations_Src2_Out3_Amount", 0.2f } });
    FactoryPresetCorrections::Apply(routed, 36);
    EXPECT_EQ(routed.parameters.at("GroupModulations_Src2_Out2_Amount"), 0.501f);
    EXPECT_EQ(routed.parameters.at("GroupModulations_Src2_Out3_Amount"), 0.2f);

    // A sequencer in use is left alone; one whose steps are all 0.5 counts as idle, its amounts reset.
    PresetData busy = Factory(36, { { "GroupModulations_Src1_Out0_Amount", 0.9f },
                                    { "GroupModulations_StepSeq_StepVal1", 0.5f },
                                    { "GroupModulations_StepSeq_StepVal2", 0.5f },
                                    { "GroupModulations_StepSeq_StepVal3", 0.2f } });
    FactoryPresetCorrections::Apply(busy, 36);
    EXPECT_EQ(busy.parameters.count("Param1_ModDest"), 0u);
    EXPECT_EQ(busy.parameters.at("GroupModulations_Src1_Out0_Amount"), 0.9f);
    EXPECT_EQ(busy.parameters.count("GroupModulations_StepSeq_StepVal4"), 0u); // reading stopped at step 3

    Values steps { { "GroupModulations_Src1_Out0_Amount", 0.9f } };
    for (int step = 1; step <= 32; ++step)
        steps["GroupModulations_StepSeq_StepVal" + std::to_string(step)] = 0.5f;
    PresetData quiet = Factory(36, steps);
    FactoryPresetCorrections::Apply(quiet, 36);
    EXPECT_EQ(quiet.parameters.at("GroupModulations_Src1_Out0_Amount"), 0.5f);
    EXPECT_EQ(quiet.parameters.at("Param1_ModDest"), k2Of23);

    // Keyboard transpose on, or the bank named "Factory": nothing changes.
    PresetData transposed = Factory(36, { { "Sequencer_KeyboardTranspose", 1.0f } });
    FactoryPresetCorrections::Apply(transposed, 36);
    EXPECT_EQ(transposed.parameters.size(), 1u);
    PresetData factoryPack = Factory(36, {}, "Factory");
    FactoryPresetCorrections::Apply(factoryPack, 36);
    EXPECT_TRUE(factoryPack.parameters.empty());
}

TEST(FactoryPresetCorrectionsTest, PartsOfAHostPresetAreCorrectedByPlainNameInTheirPass)
{
    PresetData preset = Factory(60, {});
    preset.id.instrumentVersion = "5.6.0";
    preset.id.mode = 1;
    preset.id.instrumentPart1 = 28;
    preset.id.instrumentPart2 = 24;
    preset.children.resize(2);
    preset.children[0].instrumentId = 28;
    preset.children[0].instrumentVersion = "1.0.0";
    preset.children[1].instrumentId = 24;
    PresetUpgrade().UpgradeAfterLoad(preset);
    EXPECT_EQ(preset.parameters.at("Equalizer Low Shelf Active"), 1.0f);
    EXPECT_EQ(preset.parameters.count("_Slot1_Equalizer Low Shelf Active"), 0u);
}
