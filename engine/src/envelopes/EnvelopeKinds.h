#pragma once

#include "envelopes/AdsrAmpEnv.h"
#include "envelopes/AdsrPitchEnv.h"
#include "envelopes/FenmarAmpEnv.h"
#include "envelopes/FenmarPitchEnv.h"
#include "envelopes/MsegAmpEnv.h"
#include "envelopes/MsegPitchEnv.h"

namespace Ostrand::FenmarSynth
{

/**
 * One envelope in all three kinds; the envelope's EnvMode picks the live object, the others keep
 * their state unprocessed. Visit hands the live object to a generic callable as its concrete
 * (final) type, so the calls inside need no virtual dispatch. Audio thread only.
 */
template <class Classic, class Adsr, class Mseg>
struct EnvelopeKinds
{
    Classic mClassic;
    Adsr mAdsr;
    Mseg mMseg;

    /** Calls fn with the live object of the given mode as its concrete type. */
    template <class Fn>
    decltype(auto) Visit(int32_t mode, Fn&& fn)
    {
        switch (mode)
        {
        case kEnvAdsr:
            return fn(mAdsr);
        case kEnvMseg:
            return fn(mMseg);
        default:
            return fn(mClassic);
        }
    }

    /** The live object of the given mode. */
    EnvState& Live(int32_t mode) noexcept
    {
        return mode == kEnvAdsr ? static_cast<EnvState&>(mAdsr)
                                : (mode == kEnvMseg ? static_cast<EnvState&>(mMseg) : static_cast<EnvState&>(mClassic));
    }
    const EnvState& Live(int32_t mode) const noexcept { return const_cast<EnvelopeKinds*>(this)->Live(mode); }

    /** Output value of the live object, read without a virtual call. */
    int32_t Value(int32_t mode) const noexcept
    {
        switch (mode)
        {
        case kEnvAdsr:
            return mAdsr.Adsr::GetValue();
        case kEnvMseg:
            return mMseg.Mseg::GetValue();
        default:
            return mClassic.Classic::GetValue();
        }
    }

    /** Stage word of the live object (the multi-segment kind reports its point index). */
    int32_t StageWord(int32_t mode) const noexcept { return Live(mode).StageWord(); }
};

/** The amplitude envelope of one operator of one voice, in all three kinds. */
using AmpEnvelopes = EnvelopeKinds<FenmarAmpEnv, AdsrAmpEnv, MsegAmpEnv>;
/** A pitch envelope of a voice, or an engine-wide envelope copy, in all three kinds. */
using PitchEnvelopes = EnvelopeKinds<FenmarPitchEnv, AdsrPitchEnv, MsegPitchEnv>;

} // namespace Ostrand::FenmarSynth
