#include "Preset/FactoryPresetCorrections.h"

#include <string>

namespace Halvorn::JuceHalvornLib
{

namespace
{
// Normalised values of list items that recur in the corrections (8/15, 11/35, 95/159, 4/13, 2/23).
constexpr float k8Of15 = 0.53333336f;
constexpr float k11Of35 = 0.31428573f;
constexpr float k95Of159 = 0.5974843f;
constexpr float k4Of13 = 0.30769232f;
constexpr float k2Of23 = 0.08695652f;
constexpr float k5Of14 = 0.35714287f;

/** The value of `name`, created with 0 when missing (the rule every correction reads by). */
float& At(PresetData& preset, const std::string& name)
{
    return preset.parameters[name];
}

/** Whether `name` is absent or holds 0.5 (looked up without creating it). */
bool IsAbsentOrHalf(const PresetData& preset, const std::string& name)
{
    const auto found = preset.parameters.find(name);
    return found == preset.parameters.end() || found->second == 0.5f;
}
} // namespace

void FactoryPresetCorrections::Apply(PresetData& preset, int32_t partInstrumentId)
{
    if (!preset.id.isFactory)
        return;
    switch (partInstrumentId)
    {
    case 3:
        CorrectModulationSlots3(preset);
        break;
    case 28:
        CorrectEqualizer28(preset);
        break;
    case 11:
        CorrectTremoloVibrato11(preset);
        break;
    case 59:
        CorrectPreampVibrato59(preset);
        break;
    case 38:
        CorrectChorus38(preset);
        break;
    case 2:
        CorrectFilterInput2(preset);
        break;
    case 14:
        CorrectTremoloEnvelope14(preset);
        break;
    case 13:
        CorrectVibrato13(preset);
        break;
    case 12:
        CorrectResonator12(preset);
        break;
    case 15:
        CorrectIndexEnvelopes15(preset);
        break;
    case 27:
        CorrectFunctionGenerator27(preset);
        break;
    case 8:
        CorrectModulationRouting8(preset);
        break;
    case 36:
        if (preset.id.packName != "Factory")
            CorrectStepSequencer36(preset);
        break;
    default:
        break;
    }
}

void FactoryPresetCorrections::CorrectModulationSlots3(PresetData& preset)
{
    const auto name = [](int slot, const char* suffix) { return "MODULATION0" + std::to_string(slot) + suffix; };
    bool routed = false;
    int candidate = 0;
    for (int slot = 1; slot <= 8; ++slot)
    {
        if (At(preset, name(slot, "_INPUT")) == k8Of15 && At(preset, name(slot, "_OUTPUT")) == k11Of35)
            routed = true;
        if (At(preset, name(slot, "_INPUT")) == 0.8f)
            candidate = slot;
    }
    if (routed || candidate == 0)
        return;
    At(preset, name(candidate, "_INPUT")) = k8Of15;
    At(preset, name(candidate, "_AMOUNT")) = 0.5f;
    At(preset, name(candidate, "_OUTPUT")) = k11Of35;
}

void FactoryPresetCorrections::CorrectEqualizer28(PresetData& preset)
{
    if (At(preset, "Equalizer Low Shelf Active") == 0.0f)
    {
        At(preset, "Equalizer Low Shelf Active") = 1.0f;
        At(preset, "Equalizer Low Shelf Gain") = 0.5f;
    }
    if (At(preset, "Equalizer High Shelf Active") == 0.0f)
    {
        At(preset, "Equalizer High Shelf Active") = 1.0f;
        At(preset, "Equalizer High Shelf Gain") = 0.5f;
    }
}

void FactoryPresetCorrections::CorrectTremoloVibrato11(PresetData& preset)
{
    if (At(preset, "Tremolo On/Off") == 0.0f)
    {
        At(preset, "Tremolo Depth") = 0.0f;
        At(preset, "Tremolo Rate") = 0.0f;
    }
    if (At(preset, "Vibrato On/Off") == 0.0f)
    {
        At(preset, "Vibrato Depth") = 0.0f;
        At(preset, "Vibrato Rate") = 0.0f;
    }
}

void FactoryPresetCorrections::CorrectPreampVibrato59(PresetData& preset)
{
    if (At(preset, "Preamp Vibrato On") == 0.0f)
    {
        At(preset, "Preamp Vibrato Intensity") = 0.0f;
        At(preset, "Preamp Vibrato Speed") = 0.5f;
    }
}

void FactoryPresetCorrections::CorrectChorus38(PresetData& preset)
{
    if (At(preset, "Chorus Upper") == 0.0f)
        At(preset, "Organ Chorus Type") = 0.0f;
}

void FactoryPresetCorrections::CorrectFilterInput2(PresetData& preset)
{
    const auto route = [&preset](const char* input, const char* amount)
    {
        At(preset, input) = k95Of159;
        At(preset, amount) = 0.5f;
    };
    const auto selectsLowFilter = [&preset]
    {
        const float select = At(preset, "SELECT_FILTRE1");
        return select == 0.0f || select == 1.0f;
    };
    if (At(preset, "IN_FM2_FILTRE1") == 0.0f)
        route("IN_FM2_FILTRE1", "AMOUNT_FM2_FILTRE1");
    else if (At(preset, "IN_FM3_FILTRE1") == 0.0f)
        route("IN_FM3_FILTRE1", "AMOUNT_FM3_FILTRE1");
    else if (At(preset, "IN_FM1_FILTRE1") == 0.0f && !selectsLowFilter())
        route("IN_FM1_FILTRE1", "AMOUNT_FM1_FILTRE1");
    else if (At(preset, "IN_RM1_FILTRE1") == 0.0f && selectsLowFilter())
        route("IN_RM1_FILTRE1", "AMOUNT_RES_FILTRE1");

    if (At(preset, "TRANCHE2U_1") != 0.5f && At(preset, "TRANCHE2U_2") != 0.5f && At(preset, "TRANCHE2U_3") != 0.5f &&
        At(preset, "TRANCHE2U_4") == 1.0f)
        At(preset, "TRANCHE2U_4") = 0.5f;
}

void FactoryPresetCorrections::CorrectTremoloEnvelope14(PresetData& preset)
{
    if (At(preset, "Tremolo On/Off") == 0.0f)
    {
        At(preset, "Tremolo Rate") = 0.0f;
        At(preset, "Tremolo Ratio") = 0.0f;
    }
    if (At(preset, "AR Env On/Off") == 0.0f)
    {
        At(preset, "AR Env Attack") = 0.0f;
        At(preset, "AR Env Release") = 0.0f;
    }
}

void FactoryPresetCorrections::CorrectVibrato13(PresetData& preset)
{
    if (At(preset, "Vibrato_Amp") == 0.0f && At(preset, "Voice1_Osc1_Vibrato") == 0.0f &&
        At(preset, "Voice1_Osc2_Vibrato") == 0.0f && At(preset, "Voice1_Filter_Vibrato") == 0.0f)
    {
        At(preset, "Voice1_Osc1_Vibrato") = 1.0f;
        At(preset, "Voice1_Osc2_Vibrato") = 1.0f;
        At(preset, "Voice1_Filter_Vibrato") = 1.0f;
    }
}

void FactoryPresetCorrections::CorrectResonator12(PresetData& preset)
{
    if (At(preset, "Resonator Mode") != 0.0f)
        return;
    At(preset, "Resonator Cutoff 1") = 0.83f;
    At(preset, "Resonator Cutoff 2") = 0.83f;
    At(preset, "Resonator Cutoff 3") = 0.83f;
    At(preset, "Resonator Gain 1") = 1.0f;
    At(preset, "Resonator Gain 2") = 0.0f;
    At(preset, "Resonator Gain 3") = 0.0f;
}

void FactoryPresetCorrections::CorrectIndexEnvelopes15(PresetData& preset)
{
    for (const char* n : { "1", "2" })
        if (At(preset, std::string("Partial Modulation ") + n) == 0.0f &&
            At(preset, std::string("Index Envelope Sustain ") + n) == 0.0f)
            At(preset, std::string("Index Envelope Sustain ") + n) = 1.0f;
}

void FactoryPresetCorrections::CorrectFunctionGenerator27(PresetData& preset)
{
    const auto name = [](int envelope, const std::string& suffix)
    { return "ModEnvelope_" + std::to_string(envelope) + "_FunctionGenerator_" + suffix; };
    // The destinations are all read (and so created); their sum decides the envelopes' on/off
    // switch, which this plug-in does not carry.
    for (int envelope = 1; envelope <= 5; ++envelope)
        At(preset, name(envelope, "Destination"));
    if (At(preset, name(5, "Destination")) != 0.0f)
        return;
    At(preset, name(5, "Destination")) = k5Of14;
    At(preset, name(5, "Amount")) = 0.5f;
    At(preset, name(5, "RateSynced")) = 0.4f;
    At(preset, name(5, "RateUnSynced")) = 0.4f;
    At(preset, name(5, "Mode")) = 1.0f;
    const float xs[4] = { 0.0f, 0.25f, 0.75f, 1.0f };
    const float ys[4] = { 0.5f, 1.0f, 0.0f, 0.5f };
    for (int point = 1; point <= 4; ++point)
    {
        At(preset, name(5, "PointX" + std::to_string(point))) = xs[point - 1];
        At(preset, name(5, "PointY" + std::to_string(point))) = ys[point - 1];
    }
    At(preset, name(5, "LastActivePointIndex")) = 0.2f;
}

void FactoryPresetCorrections::CorrectModulationRouting8(PresetData& preset)
{
    const auto slot = [](int n, const char* what) { return "Modulation " + std::to_string(n) + " " + what; };

    bool sourceAtOne = false;
    for (const char* name : { "VCF Modulation Source", "VCO1 Modulation Source", "VCO2 Modulation Source" })
        if (!sourceAtOne && At(preset, name) == 1.0f)
            sourceAtOne = true;
    for (int n = 1; n <= 8 && !sourceAtOne; ++n)
        sourceAtOne = At(preset, slot(n, "Source")) == 1.0f;

    const bool vcfAtHalf = At(preset, "VCF Modulation Source") == 0.5f;
    bool alreadyRouted = false;
    if (!vcfAtHalf)
        for (int n = 1; n <= 8 && !alreadyRouted; ++n)
            alreadyRouted = At(preset, slot(n, "Source")) == 0.875f && At(preset, slot(n, "Destination")) == k4Of13;

    if (sourceAtOne || vcfAtHalf || alreadyRouted)
        return;
    for (int n = 1; n <= 8; ++n)
        if (At(preset, slot(n, "Source")) == 0.0f)
        {
            At(preset, slot(n, "Source")) = 1.0f;
            At(preset, slot(n, "Amount")) = 0.5f;
            At(preset, slot(n, "Destination")) = k4Of13;
            return;
        }
}

void FactoryPresetCorrections::CorrectStepSequencer36(PresetData& preset)
{
    const auto amount = [](int source, int out)
    { return "GroupModulations_Src" + std::to_string(source) + "_Out" + std::to_string(out) + "_Amount"; };

    bool idle = true;
    for (int out = 0; out <= 3; ++out)
        idle = idle && IsAbsentOrHalf(preset, amount(1, out));
    if (!idle)
    {
        bool stepsAtHalf = true;
        for (int step = 1; step <= 32 && stepsAtHalf; ++step)
            stepsAtHalf = At(preset, "GroupModulations_StepSeq_StepVal" + std::to_string(step)) == 0.5f;
        if (stepsAtHalf)
        {
            for (int out = 0; out <= 3; ++out)
                if (auto found = preset.parameters.find(amount(1, out)); found != preset.parameters.end())
                    found->second = 0.5f;
            idle = true;
        }
    }

    if (At(preset, "Sequencer_KeyboardTranspose") == 1.0f || !idle)
        return;
    const auto destination = [](int n) { return "Param" + std::to_string(n) + "_ModDest"; };
    bool anyDestination = false;
    for (int n = 1; n <= 4; ++n)
        if (At(preset, destination(n)) == k2Of23)
        {
            anyDestination = true;
            preset.parameters.try_emplace(amount(2, n - 1), 0.501f);
        }
    if (anyDestination)
        return;
    for (int column = 0; column <= 3; ++column)
    {
        bool free = true;
        for (int source = 1; source <= 6 && free; ++source)
            free = IsAbsentOrHalf(preset, amount(source, column));
        if (free)
        {
            At(preset, destination(column + 1)) = k2Of23;
            At(preset, amount(2, column)) = 0.501f;
            return;
        }
    }
}

} // namespace Halvorn::JuceHalvornLib
