#pragma once

#include "math/mapping/MappingHolder.h"
#include "math/mapping/MappingKind.h"

#include <cstdint>
#include <string_view>

namespace Halvorn::MappingTools::PotardMappingUtils
{

/**
 * Builds a holder from a mapping tag as written in the XML files ("linear", "Exp(3)",
 * "BipolarVariableCenterInvPow(2,0.25)", "StToFreq(440,13)" ...), with the range min..max and
 * `steps` in both step counts; flags cleared except absolute, which follows the mapping.
 *
 * Grammar: the type name is the text before the last '(' (the whole tag without one), compared
 * exactly. "PotA", "EnveloppeTime", "MixerTime" and "VuMeter" ignore their arguments. Otherwise the
 * arguments are read with ParseTagArguments and the names "linear", "reverse", "X", "InvX", "Exp",
 * "BipolarExp", "BipolarX", "BipolarVariableCenterInvPow", "Harmonic", "PiecewiseLinear", "Inverse"
 * and "StToFreq" are tried.
 *
 * Throws CException "Not well formed mapping tag <tag> - Expected: ..." for unreadable arguments
 * (checked before the name), "Potard Mapping not found <tag>" for an unknown name, and the Inverse
 * mapping's range messages. Any thread.
 */
MappingHolder CreateMapping(std::string_view tag, int32_t steps, float min, float max);

/**
 * Reads the two numbers of a tag. Without '(' they are p1 = 1, p2 = 0.5. With one, the argument
 * text runs from after the last '(' to the end of the tag minus its last character (whatever that
 * character is); p1 comes from the text before its last comma and p2 from the text after it, or
 * p1 from the whole text and p2 = 0.5 without a comma. Each number skips leading blanks, ignores
 * what follows it and is read in the C locale. Returns false (p1, p2 unspecified) when a text is
 * empty, not a number, or out of the float range. Any thread.
 */
bool ParseTagArguments(std::string_view tag, float& p1, float& p2);

/**
 * Places the mapping of a kind code (MappingKind) with its parameters in `mapping`; parameters the
 * mapping does not take are ignored. Throws CException "Potard Mapping not found." for a code
 * outside 0..16 and the Inverse mapping's range messages; `mapping` is unchanged when it throws.
 */
void EmplaceMapping(MappingUnion& mapping, int32_t kind, float p1, float p2);

} // namespace Halvorn::MappingTools::PotardMappingUtils
