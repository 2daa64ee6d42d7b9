#pragma once

#include "Preset/ISysexConvertor.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Ostrand
{

/**
 * Turns one packed classic voice (128 bytes) into the instrument's parameter values: normalised
 * floats by parameter name and data blocks by data-parameter name. Out-of-range fields are folded
 * into range, so no voice makes a conversion fail. Pure functions, any thread.
 */
namespace SysexVoiceConversion
{

using ParamList = Halvorn::JuceHalvornLib::ISysexConvertor::ParamList;
using DataList = Halvorn::JuceHalvornLib::ISysexConvertor::DataList;

/** Number of pairs ConvertVoice gives. */
constexpr size_t kParamCount = 510;
/** Number of pairs ConvertVoiceData gives. */
constexpr size_t kDataCount = 11;
constexpr size_t kLevelScalingDataSize = 384;

/** Replaces the content of `params` with the 510 parameter values of `voice`. */
void ConvertVoice(const uint8_t* voice, ParamList& params);

/**
 * Replaces the content of `data` with the 11 data values of `voice`: the macro names, the
 * algorithm matrix and `levelScaling` for each operator.
 */
void ConvertVoiceData(const uint8_t* voice, const std::array<uint8_t, kLevelScalingDataSize>& levelScaling,
                      DataList& data);

} // namespace SysexVoiceConversion

} // namespace Ostrand
