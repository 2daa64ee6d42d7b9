#include "math/mapping/PotardMappingUtils.h"

#include "CException.h"
#include "NumberText.h"
#include "math/FileNameFromPath.h"

#include <string>

namespace Halvorn::MappingTools::PotardMappingUtils
{

namespace
{
[[noreturn]] void Fail(const std::string& message, int line)
{
    throw CException(message, GetFileNameFromPath(__FILE__, "/", 1), line);
}

/**
 * One number as strtof reads it, but independent of the process locale (a host that switches
 * LC_NUMERIC must not turn "0.5" into 0): leading blanks skipped, trailing text ignored.
 */
bool ReadNumber(std::string_view text, float& value)
{
    return NumberText::ReadLeading(text, value);
}

std::string_view TypeName(std::string_view tag)
{
    const size_t open = tag.rfind('(');
    return open == std::string_view::npos ? tag : tag.substr(0, open);
}

struct NamedKind
{
    std::string_view name;
    MappingKind kind;
};

// Tried in this order once the arguments are read.
constexpr NamedKind kNamedKinds[] = {
    { "linear", kMappingLinear },
    { "reverse", kMappingReverse },
    { "X", kMappingPolynomial },
    { "InvX", kMappingInvPolynomial },
    { "Exp", kMappingExponential },
    { "BipolarExp", kMappingBipolarExp },
    { "BipolarX", kMappingBipolarPolynomial },
    { "BipolarVariableCenterInvPow", kMappingBipolarVariableCenterInvPow },
    { "Harmonic", kMappingHarmonic },
    { "PiecewiseLinear", kMappingPiecewiseLinear },
    { "Inverse", kMappingInverse },
    { "StToFreq", kMappingSemiToneToFreq },
};

// Recognised before any argument is read; their arguments are ignored.
constexpr NamedKind kFixedKinds[] = {
    { "PotA", kMappingPotA },
    { "EnveloppeTime", kMappingEnveloppeTime },
    { "MixerTime", kMappingMixerTime },
    { "VuMeter", kMappingVuMeter },
};

/** The kind of the tag; throws for unreadable arguments or an unknown name. */
MappingKind ReadTag(std::string_view tag, float& p1, float& p2)
{
    const std::string_view name = TypeName(tag);
    p1 = 1.0f;
    p2 = 0.5f;
    for (const NamedKind& fixed : kFixedKinds)
        if (name == fixed.name)
            return fixed.kind;

    if (!ParseTagArguments(tag, p1, p2))
        Fail("Not well formed mapping tag " + std::string(tag) +
                 " - Expected: Type(Order,Center), where order is a float and type can be "
                 "X,InvX,Exp,BipolarExp,BipolarX",
             __LINE__);

    for (const NamedKind& named : kNamedKinds)
        if (name == named.name)
            return named.kind;
    Fail("Potard Mapping not found " + std::string(tag), __LINE__);
}
} // namespace

bool ParseTagArguments(std::string_view tag, float& p1, float& p2)
{
    const size_t open = tag.rfind('(');
    if (open == std::string_view::npos)
    {
        p1 = 1.0f;
        p2 = 0.5f;
        return true;
    }
    // The last character of the tag (normally ')') is dropped, whatever it is.
    if (open + 2 > tag.size())
        return false;
    const std::string_view arguments = tag.substr(open + 1, tag.size() - open - 2);
    const size_t comma = arguments.rfind(',');
    if (comma == std::string_view::npos)
    {
        p2 = 0.5f;
        return ReadNumber(arguments, p1);
    }
    return ReadNumber(arguments.substr(0, comma), p1) && ReadNumber(arguments.substr(comma + 1), p2);
}

void EmplaceMapping(MappingUnion& mapping, int32_t kind, float p1, float p2)
{
    switch (kind)
    {
    case kMappingNormalized:
    case kMappingLinear:
        mapping.emplace<LinearPotardMapping>();
        return;
    case kMappingPolynomial:
        mapping.emplace<PolynomialPotardMapping>(p1);
        return;
    case kMappingInvPolynomial:
        mapping.emplace<InvPolynomialPotardMapping>(p1);
        return;
    case kMappingExponential:
        mapping.emplace<ExponentialPotardMapping>(p1);
        return;
    case kMappingBipolarExp:
        mapping.emplace<BipolarExpPotardMapping>(p1);
        return;
    case kMappingBipolarPolynomial:
        mapping.emplace<BipolarPolynomialPotardMapping>(p1);
        return;
    case kMappingBipolarVariableCenterInvPow:
        mapping.emplace<BipolarVariableCenterInvPowPotardMapping>(p1, p2);
        return;
    case kMappingPotA:
        mapping.emplace<ExponentialPotardMapping>(ExponentialPotardMapping::PotA());
        return;
    case kMappingEnveloppeTime:
        mapping.emplace<EnveloppeTimeMapping>();
        return;
    case kMappingMixerTime:
        mapping.emplace<MixerTimeMapping>();
        return;
    case kMappingVuMeter:
        mapping.emplace<VuMeterMapping>();
        return;
    case kMappingHarmonic:
        mapping.emplace<HarmonicMapping>(p1);
        return;
    case kMappingReverse:
        mapping.emplace<ReversePotardMapping>();
        return;
    case kMappingPiecewiseLinear:
        mapping.emplace<PiecewiseLinearPotardMapping>(p1);
        return;
    case kMappingInverse:
    {
        // Built (and checked) before the union is touched, so a refused range leaves it as it was.
        const InversePotardMapping inverse(p1, p2);
        mapping.emplace<InversePotardMapping>(inverse);
        return;
    }
    case kMappingSemiToneToFreq:
        mapping.emplace<SemiToneToFreqMapping>(p1, p2);
        return;
    default:
        Fail("Potard Mapping not found.", __LINE__);
    }
}

MappingHolder CreateMapping(std::string_view tag, int32_t steps, float min, float max)
{
    float p1 = 1.0f;
    float p2 = 0.5f;
    const MappingKind kind = ReadTag(tag, p1, p2);
    MappingUnion mapping;
    EmplaceMapping(mapping, kind, p1, p2);
    return MappingHolder(mapping, steps, min, max);
}

} // namespace Halvorn::MappingTools::PotardMappingUtils
