// The matrix's per-block evaluation that skips what cannot have changed since the last block.
#include "modmatrix/ModMatrix.h"

#include "EngineParameterTable.h"
#include "ParamDecoding.h"

#include <bit>

namespace Ostrand::FenmarSynth
{

namespace
{

using Table = EngineParameterTable;

constexpr float Clamp01(float x) noexcept
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

/** Bit-for-bit equality of two source samples: equal inputs give equal results, NaN included. */
bool SameSample(float a, float b) noexcept
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

} // namespace

bool ModMatrix::ReappliedEveryBlock(int32_t kind) noexcept
{
    switch (kind)
    {
    case kModDestOutputVolume: // smoother targets: setting the same target can stop a landed ramp
    case kModDestModLevel:
    case kModDestArpRate: // the tempo, passed on every block, brings back the stored rates
    case kModDestSeqRate:
    case kModDestSeqRateStraight:
        return true;
    default:
        break;
    }
    if (kind >= kModDestOperatorFirst && kind <= kModDestOperatorLast)
    {
        switch ((kind - kModDestOperatorFirst) / 6)
        {
        case kModRowLevel:
        case kModRowPan:
        case kModRowAdsrSustain: // these two refresh every holding envelope
        case kModRowFenmarLevel1 + 2:
        case kModRowFenmarLevel1 + 3:
            return true;
        default:
            return false;
        }
    }
    // The effect wet amounts move a crossfader, which the rack's reset puts back.
    return kind >= kModDestFxWet1 && kind < kModDestModLevel;
}

bool ModMatrix::MovesByItself(int32_t kind) noexcept
{
    switch (kind)
    {
    case kModSrcNone:
    case kModSrcPitchBend:
    case kModSrcModWheel:
    case kModSrcVolPedal:
    case kModSrcBreath:
        return false;
    default:
        // Notes, pressure, LFOs, the sequencer, envelopes and level scaling at the last key move;
        // the macros read stored values only.
        return kind < kModSrcMacro1;
    }
}

void ModMatrix::ReadUsedSources() noexcept
{
    mUsedGroups = 0;
    for (int32_t j = 0; j < kSlotCount; ++j)
    {
        if (mSlotEntry[j] >= 0)
            mUsedGroups |= 1u << (j / kGroupSize);
    }
    mMovingSources = 0;
    for (int32_t group = 0; group < kSlotCount / kGroupSize; ++group)
    {
        if ((mUsedGroups >> group & 1u) == 0)
            continue;
        ReadGroupSources(group);
        for (int32_t k = 0; k < kGroupSize; ++k)
        {
            const int32_t slot = group * kGroupSize + k;
            if (MovesByItself(mSourceKind[slot]))
                mMovingSources |= 1u << slot;
        }
    }
}

bool ModMatrix::ReadMovingSources() noexcept
{
    bool changed = false;
    for (uint32_t moving = mMovingSources; moving != 0; moving &= moving - 1)
    {
        const int32_t slot = std::countr_zero(moving);
        const SourceSample now = ReadSource(mSourceKind[slot]);
        SourceSample& last = mSourceSample[slot];
        if (!SameSample(now.mAdditive, last.mAdditive) || !SameSample(now.mMultiplicative, last.mMultiplicative) ||
            now.mFlags != last.mFlags)
        {
            last = now;
            changed = true;
        }
    }
    return changed;
}

void ModMatrix::Update() noexcept
{
    if (mStale)
    {
        mStale = false;
        CollectDestinations();
        if (mActiveCount == 0)
            return;
        for (int32_t i = 0; i < mActiveCount; ++i)
            mBase[i] = mActive[i].mValue;
        mReappliedEntries = 0;
        for (int32_t i = 0; i < mActiveCount; ++i)
        {
            if (ReappliedEveryBlock(mActive[i].mKind))
                mReappliedEntries |= 1u << i;
        }
        ReadUsedSources();
    }
    else
    {
        if (mActiveCount == 0)
            return;
        if (!ReadMovingSources())
        {
            // Nothing the results depend on changed: the other destinations still hold them.
            for (uint32_t again = mReappliedEntries; again != 0; again &= again - 1)
            {
                const Entry& entry = mActive[std::countr_zero(again)];
                Apply(entry.mKind, Clamp01(entry.mValue));
            }
            return;
        }
    }
    for (int32_t i = 0; i < mActiveCount; ++i)
        mActive[i].mValue = mBase[i];
    AccumulateSources();
    ApplyEntries();
}

} // namespace Ostrand::FenmarSynth
