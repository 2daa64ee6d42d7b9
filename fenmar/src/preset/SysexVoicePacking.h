#pragma once

#include <cstddef>
#include <cstdint>

namespace Ostrand
{

/**
 * The two voice layouts of the classic six-operator instrument and the step between them. A single
 * voice holds one value per byte (155 bytes); a packed voice, the form a 32-voice bank carries and
 * the converter keeps, shares bytes between small fields (128 bytes). Operator blocks are stored
 * operator 6 first in both. Pure functions, any thread.
 */
namespace SysexVoicePacking
{

constexpr size_t kSingleVoiceSize = 155;
constexpr size_t kPackedVoiceSize = 128;
constexpr size_t kSingleOperatorSize = 21;
constexpr size_t kPackedOperatorSize = 17;
constexpr size_t kOperatorCount = 6;
constexpr size_t kNameLength = 10;
/** Offset of the ten name bytes in a packed voice. */
constexpr size_t kPackedNameOffset = 118;

/**
 * Writes the packed form of the single voice `single` (155 bytes) into `packed` (128 bytes). Each
 * field keeps only the bits its packed field has room for. `packed` may lie before `single` in the
 * same buffer as long as it ends before `single` begins.
 */
void PackSingleVoice(uint8_t* packed, const uint8_t* single);

} // namespace SysexVoicePacking

} // namespace Ostrand
