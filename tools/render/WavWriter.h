#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Halvorn::Tools
{

/**
 * Writes interleaved stereo float samples as a 32-bit float WAV file, through a temporary file
 * renamed into place so an existing file is never left half-written.
 * @return false when the file could not be written.
 */
bool WriteStereoFloatWav(const std::string& path, const std::vector<float>& interleaved, uint32_t sampleRate);

} // namespace Halvorn::Tools
