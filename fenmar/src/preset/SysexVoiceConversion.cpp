#include "preset/SysexVoiceConversion.h"

#include "preset/SysexConversionTables.h"
#include "preset/SysexVoicePacking.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Ostrand::SysexVoiceConversion
{

namespace
{
namespace Tables = SysexConversionTables;

// Whole-number divisions multiply by the single-precision reciprocal, the same for every voice.
float Ratio(unsigned value, unsigned divisor)
{
    return float(value) * (1.0f / float(divisor));
}

// The classic 0..99 range: seven bits, clamped to 99.
float Percent(uint8_t byte)
{
    return Ratio(std::min(unsigned(byte & 0x7F), 99u), 99);
}

// 10^x Hz with x = coarse (0..3) + fine / 100, mapped so that 0.37 Hz is 0 and 20000 Hz is 1.
float FixedFrequency(unsigned coarse, unsigned fine)
{
    const double exponent = double(fine) * 0.01 + double(coarse & 3);
    const double hertz = std::exp2(exponent * 3.321928094887362);
    return float(std::cbrt(hertz * 5.0000925017112816e-05 - 1.850034225633174e-05));
}

std::string OperatorName(int op, const char* suffix)
{
    return "Op " + std::to_string(op) + suffix;
}

void AppendOperator(const uint8_t* voice, int op, ParamList& params)
{
    const uint8_t* o = voice + SysexVoicePacking::kPackedOperatorSize * size_t(6 - op);
    const unsigned coarse = (o[15] >> 1) & 0x1F;
    const unsigned fine = std::min(unsigned(o[16] & 0x7F), 99u);
    const unsigned detune = std::min(unsigned((o[12] >> 3) & 0x0F), 14u);
    const bool keySync = (voice[111] & 0x08) != 0;
    auto add = [&](const char* suffix, float value) { params.emplace_back(OperatorName(op, suffix), value); };

    add(" Mute", 1.0f);
    add(" Osc On/Off", 1.0f);
    add(" Osc Wave", 0.0f);
    add(" Polarity", 0.0f);
    add(" Osc Mode", float(o[15] & 1));
    add(" Osc Retrig", keySync ? 1.0f : 0.0f);
    add(" Freq Coarse", Ratio(coarse + 1, 65));
    add(" Freq Fine", float(fine) * 0.01f);
    add(" Freq Fixed", FixedFrequency(coarse, fine));
    add(" Detune", Ratio(detune + 8, 30));
    add(" EG Mode", 0.0f);
    for (int k = 1; k <= 4; ++k)
    {
        params.emplace_back(OperatorName(op, " EG Rate ") + std::to_string(k), Percent(o[k - 1]));
        params.emplace_back(OperatorName(op, " EG Level ") + std::to_string(k), Percent(o[k + 3]));
    }
    add(" Level Scaling Mode", 0.0f);
    add(" Level Scale Break Point", Percent(o[8]));
    add(" Level Scale Depth L", Percent(o[9]));
    add(" Level Scale Depth R", Percent(o[10]));
    add(" Level Scale Curve L", Ratio(o[11] & 3, 3));
    add(" Level Scale Curve R", Ratio((o[11] >> 2) & 3, 3));
    add(" Key Rate Scale", Ratio(o[12] & 7, 7));
    add(" Rate Multiply", 0.5f);
    add(" Output Level", Percent(o[14]));
    add(" Velocity Sens", Ratio((o[13] >> 2) & 7, 7));
    add(" Amp Mod Sens", Ratio(o[13] & 3, 3));
    add(" Filter On/Off", 0.0f); // the classic voice has no operator filter
    add(" Feedback", 0.0f);
    add(" Carrier Pan", 0.5f);
    add(" Pitch EG On/Off", 1.0f);
}

void AppendVoiceWide(const uint8_t* voice, ParamList& params)
{
    params.emplace_back("Pitch EG Mode", 0.0f);
    for (int k = 1; k <= 4; ++k)
    {
        params.emplace_back("Pitch EG Rate " + std::to_string(k), Percent(voice[101 + k]));
        params.emplace_back("Pitch EG Level " + std::to_string(k), Percent(voice[105 + k]));
    }
    params.emplace_back("Pitch Key Rate Scale", 0.0f);
    params.emplace_back("Pitch Rate Multiply", 0.5f);
    params.emplace_back("Pitch EG", 1.0f);
    params.emplace_back("LFO 1 Wave", Ratio(std::min((voice[116] >> 1) & 7, 5), 5));
    params.emplace_back("LFO 1 Rate", Percent(voice[112]));
    params.emplace_back("LFO 1 Delay", Percent(voice[113]));
    params.emplace_back("LFO 1 PMD", Percent(voice[114]));
    params.emplace_back("LFO 1 AMD", Percent(voice[115]));
    params.emplace_back("LFO 1 Retrig", float(voice[116] & 1));
    params.emplace_back("LFO 1 Sync", 0.0f);
    params.emplace_back("Pitch Mod Sens", Ratio((voice[116] >> 4) & 7, 7));
    params.emplace_back("Key Transpose", Ratio(std::min(voice[117] & 0x3F, 48), 48));
}

void AppendFixed(std::span<const Tables::FixedValue> values, ParamList& params)
{
    for (const Tables::FixedValue& value : values)
        params.emplace_back(value.mName, value.mValue);
}

void AppendFixed(std::span<const Tables::FixedValue> suffixes, const std::string& prefix, ParamList& params)
{
    for (const Tables::FixedValue& value : suffixes)
        params.emplace_back(prefix + value.mName, value.mValue);
}
} // namespace

void ConvertVoice(const uint8_t* voice, ParamList& params)
{
    params.clear();
    params.reserve(kParamCount);
    params.emplace_back("Algorithm", Ratio(voice[110] & 0x1F, 31));
    params.emplace_back("Feedback", Ratio(voice[111] & 7, 7));
    for (int op = 1; op <= 6; ++op)
        AppendOperator(voice, op, params);
    AppendVoiceWide(voice, params);
    AppendFixed(Tables::PerformanceDefaults(), params);
    for (int op = 1; op <= 6; ++op)
        AppendFixed(Tables::OperatorEnvelopeDefaults(), "Op " + std::to_string(op), params);
    for (int mod = 1; mod <= 2; ++mod)
        AppendFixed(Tables::ModEnvelopeDefaults(), "Mod " + std::to_string(mod), params);
    AppendFixed(Tables::PitchEnvelopeDefaults(), params);
    AppendFixed(Tables::SequencerAndMatrixDefaults(), params);
}

void ConvertVoiceData(const uint8_t* voice, const std::array<uint8_t, kLevelScalingDataSize>& levelScaling,
                      DataList& data)
{
    data.clear();
    data.reserve(kDataCount);
    for (size_t k = 0; k < Tables::kMacroCount; ++k)
    {
        std::string name = Tables::MacroNames()[k];
        name.resize(Tables::kMacroNameSize, '\0');
        data.emplace_back("Macro " + std::to_string(k + 1) + " Name", std::move(name));
    }
    const auto& matrix = Tables::AlgorithmMatrix(voice[110] & 0x1F);
    data.emplace_back("Algorithm Matrix", std::string(matrix.begin(), matrix.end()));
    // The classic break-point scaling travels in the "Level Scale" parameters; the curve block
    // stays the flat default.
    const std::string curve(levelScaling.begin(), levelScaling.end());
    for (int op = 1; op <= 6; ++op)
        data.emplace_back(OperatorName(op, " Level Scaling Data"), curve);
}

} // namespace Ostrand::SysexVoiceConversion
