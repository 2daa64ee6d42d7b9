#pragma once

#include "math/mapping/EnveloppeTimeMapping.h"
#include "math/mapping/ExponentialPotardMapping.h"
#include "math/mapping/HarmonicMapping.h"
#include "math/mapping/IPotardMappingCustom.h"
#include "math/mapping/InversePotardMapping.h"
#include "math/mapping/LinearPotardMapping.h"
#include "math/mapping/MixerTimeMapping.h"
#include "math/mapping/PiecewiseLinearPotardMapping.h"
#include "math/mapping/PolynomialPotardMapping.h"
#include "math/mapping/SemiToneToFreqMapping.h"
#include "math/mapping/VuMeterMapping.h"

#include <variant>

namespace Halvorn::MappingTools
{

/**
 * The storage of a MappingHolder: one of the fifteen built-in mappings held by value (so a holder
 * allocates nothing), or a non-owning pointer to a custom mapping. The first alternative, linear, is
 * the default.
 */
using MappingUnion =
    std::variant<LinearPotardMapping, ReversePotardMapping, PolynomialPotardMapping, InvPolynomialPotardMapping,
                 ExponentialPotardMapping, BipolarExpPotardMapping, BipolarPolynomialPotardMapping,
                 BipolarVariableCenterInvPowPotardMapping, EnveloppeTimeMapping, MixerTimeMapping, VuMeterMapping,
                 HarmonicMapping, PiecewiseLinearPotardMapping, InversePotardMapping, SemiToneToFreqMapping,
                 const IPotardMappingCustom*>;

} // namespace Halvorn::MappingTools
