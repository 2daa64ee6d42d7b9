// The voice kernel, written once over the lane vector type (eight, four or one lane). Each step
// mirrors a step of OperatorBank::RenderOperators; the comments name the scalar step where the
// lane form differs in shape.
#include "synth/VoiceLanes.h"

#include "operators/AlgorithmCompiler.h"
#include "synth/Lanes.h"
#include "tables/ExpTable.h"

namespace Ostrand::FenmarSynth
{

namespace
{
using namespace Lanes;

/** Carrier attenuation (level units) from which a carrier is silent. */
constexpr int32_t kCarrierSilentFrom = 4076;
/** A group of eight slots with at most this many sounding renders them as single lanes. */
constexpr int32_t kMaxSingleLanes = 1;

/**
 * Magnitude of a sample from its log attenuation z >= 0: the exponential mantissa (with its
 * leading bit) shifted down by the octave. From 15 octaves down the scalar code answers 0; so does
 * the shift, as a mantissa has 15 bits (and counts past 31 shift every bit out).
 */
template <class V>
FENMAR_LANES_INLINE V Magnitude(const LanePlan& plan, V z)
{
    return ShiftRight(Gather32(plan.mMantissas, ~z & Load<V>(plan.mMantissaIndexMask.data())), z >> 10);
}

/**
 * Magnitude for a modulator's z: the wave's attenuation (at most 0x3FFF) plus 4 * a level limited
 * to 0..4095 is at most 32763, so the octave is at most 31 and needs no limit.
 */
template <class V>
FENMAR_LANES_INLINE V ModulatorMagnitude(const LanePlan& plan, V z)
{
    return ShiftRightSmall(Gather32(plan.mMantissas, ~z & Load<V>(plan.mMantissaIndexMask.data())), z >> 10);
}

/** x / 2^n truncated toward zero, as C division (the sign's carry without a mask constant). */
template <class V>
FENMAR_LANES_INLINE V DivideByPowerOfTwo(V x, int32_t n)
{
    using U = typename Traits<V>::Unsigned;
    return (x + (V)((U)(x >> 31) >> (32 - n))) >> n;
}

/** table[index] of a wave table for indices 0..4095, as Gather16 with the plan's constants. */
template <class V>
FENMAR_LANES_INLINE V WaveEntry(const LanePlan& plan, const uint16_t* table, V index)
{
    if constexpr (Traits<V>::kLanes == 1)
    {
        return Gather16(table, index & (kWaveTableSize - 1));
    }
    else
    {
        const V pairs = GatherPairs(table, index & Load<V>(plan.mPairIndexMask.data()));
        return ShiftRight(pairs, (index & Load<V>(plan.mOne.data())) << 4) & Load<V>(plan.mEntryMask.data());
    }
}

/** Drops the low bits a DAC-less output loses (see OutputResolution::Reduce). */
template <class V>
FENMAR_LANES_INLINE V ReduceResolution(V x)
{
    const V highBit = HighestBit(x ^ (x >> 31));
    const V dropped = Select(highBit <= 11, Splat<V>(1), highBit - 10);
    return x & -ShiftLeft(Splat<V>(1), dropped);
}

/**
 * Four lanes (slots at..at+3) of one sample through operator k's filter, step for step as
 * OperatorFilter::Process: the same multiplies and adds in the same order, the same clamp and
 * truncation. Inactive lanes keep their input and their filter state.
 */
FENMAR_LANES_INLINE __m128i FilterFour(LaneState& state, int32_t k, int32_t at, int32_t mode, __m128i active,
                                       __m128i input)
{
    const __m256d h = _mm256_loadu_pd(&state.mFilterH[k][at]);
    const __m256d s1 = _mm256_loadu_pd(&state.mFilterS1[k][at]);
    const __m256d s2 = _mm256_loadu_pd(&state.mFilterS2[k][at]);
    const __m256d r = _mm256_loadu_pd(&state.mFilterR[k][at]);
    const __m256d g = _mm256_loadu_pd(&state.mFilterG[k][at]);
    const __m256d on = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(active));

    const __m256d x = _mm256_cvtepi32_pd(input);
    const __m256d hp = _mm256_mul_pd(_mm256_sub_pd(_mm256_sub_pd(x, _mm256_mul_pd(_mm256_add_pd(r, h), s1)), s2), g);
    const __m256d t1 = _mm256_mul_pd(h, hp);
    const __m256d bp = _mm256_add_pd(s1, t1);
    _mm256_storeu_pd(&state.mFilterS1[k][at], _mm256_blendv_pd(s1, _mm256_add_pd(t1, bp), on));
    const __m256d t2 = _mm256_mul_pd(h, bp);
    const __m256d lp = _mm256_add_pd(s2, t2);
    _mm256_storeu_pd(&state.mFilterS2[k][at], _mm256_blendv_pd(s2, _mm256_add_pd(lp, t2), on));

    const __m256d out = mode == 1 ? lp : (mode == 2 ? bp : hp);
    // std::clamp(out, low, high): low when out < low, else high when high < out, else out (a NaN
    // passes through and truncates as in the scalar code).
    const __m256d low = _mm256_set1_pd(-32768.0);
    const __m256d high = _mm256_set1_pd(32767.0);
    const __m256d upper = _mm256_blendv_pd(out, high, _mm256_cmp_pd(high, out, _CMP_LT_OQ));
    const __m256d clamped = _mm256_blendv_pd(upper, low, _mm256_cmp_pd(out, low, _CMP_LT_OQ));
    return _mm_blendv_epi8(input, _mm256_cvttpd_epi32(clamped), active);
}

/** Eight lanes of one sample through operator k's filter (see FilterFour). */
FENMAR_LANES_INLINE I32 Filter(LaneState& state, int32_t k, int32_t first, int32_t mode, I32 active, I32 input)
{
    const __m256i a = (__m256i)active;
    const __m256i in = (__m256i)input;
    const __m128i low = FilterFour(state, k, first, mode, _mm256_castsi256_si128(a), _mm256_castsi256_si128(in));
    const __m128i high = FilterFour(state, k, first + 4, mode, _mm256_extracti128_si256(a, 1),
                                    _mm256_extracti128_si256(in, 1));
    return (I32)_mm256_set_m128i(high, low);
}

/** Four lanes of one sample through operator k's filter. */
FENMAR_LANES_INLINE I32x4 Filter(LaneState& state, int32_t k, int32_t first, int32_t mode, I32x4 active,
                                 I32x4 input)
{
    return (I32x4)FilterFour(state, k, first, mode, (__m128i)active, (__m128i)input);
}

/** One lane of one sample through operator k's filter: OperatorFilter::Process on the slot's copy. */
FENMAR_LANES_INLINE I32x1 Filter(LaneState& state, int32_t k, int32_t at, int32_t mode, I32x1 active, I32x1 input)
{
    if (active[0] == 0)
        return input;
    const double h = state.mFilterH[k][at];
    const double s1 = state.mFilterS1[k][at];
    const double s2 = state.mFilterS2[k][at];
    const double hp = (static_cast<double>(input[0]) - (state.mFilterR[k][at] + h) * s1 - s2) * state.mFilterG[k][at];
    const double t1 = h * hp;
    const double bp = s1 + t1;
    state.mFilterS1[k][at] = t1 + bp;
    const double t2 = h * bp;
    const double lp = s2 + t2;
    state.mFilterS2[k][at] = lp + t2;
    const double out = mode == 1 ? lp : (mode == 2 ? bp : hp);
    // std::clamp, then the truncation the four-lane form uses (a NaN truncates alike).
    const double clamped = out < -32768.0 ? -32768.0 : (32767.0 < out ? 32767.0 : out);
    return I32x1 { _mm_cvttsd_si32(_mm_set_sd(clamped)) };
}

/** Shifts a feedback pair in the active lanes: second = first, first = value. */
template <class V>
FENMAR_LANES_INLINE void ShiftPair(V active, V& first, V& second, V value)
{
    second = Select(active, first, second);
    first = Select(active, value, first);
}

/**
 * The reciprocal of divisor d >= 1 for DivBy, kept in the state for entry `at` (an operator's
 * self-feedback, or kOperatorCount for the algorithm's): divisors change seldom, so the division
 * that makes it runs only when one did. A single lane divides as integers and needs none.
 */
template <class V>
FENMAR_LANES_INLINE double Reciprocal(LaneState& state, int32_t at, int32_t d)
{
    if constexpr (Traits<V>::kLanes == 1)
        return 0.0;
    if (state.mReciprocalOf[at] != d)
    {
        state.mReciprocalOf[at] = d;
        state.mReciprocal[at] = DivisorReciprocal(d);
    }
    return state.mReciprocal[at];
}

static_assert(VoiceLanes::kMaxBlocks * kWidth == LaneState::kSlots);
static_assert(LaneState::kLevelGroup == kWidth);

/** The running values of one block of slots through the operators of one sample. */
template <class V>
struct Chain
{
    int32_t mFirst;
    V mActive;
    V mPanOffset;
    V mSum;
    V mPrevious;
    V mRinging; ///< a filtered carrier still gives out something
    V mLeft;
    V mRight;
    V mFeedback0;
    V mFeedback1;
};

template <class V>
FENMAR_LANES_INLINE void Begin(Chain<V>& ch, const LaneState& state, int32_t first, uint32_t sounding)
{
    ch.mFirst = first;
    // A single lane is only ever made of a sounding slot: its mask is known, and the selects and
    // masks that use it fold away.
    if constexpr (Traits<V>::kLanes == 1)
        ch.mActive = Splat<V>(-1);
    else
        ch.mActive = MaskFromBits<V>(sounding >> first);
    ch.mPanOffset = Load<V>(&state.mPanOffset[first]);
    ch.mSum = Splat<V>(0);
    ch.mPrevious = Splat<V>(0);
    ch.mRinging = Splat<V>(0);
    ch.mLeft = Splat<V>(0);
    ch.mRight = Splat<V>(0);
    ch.mFeedback0 = Load<V>(&state.mFeedback[0][first]);
    ch.mFeedback1 = Load<V>(&state.mFeedback[1][first]);
}

/** Operator k (index 0..5) of one block: one step of OperatorBank::RenderOperators per lane. */
template <class V>
FENMAR_LANES_INLINE void Step(Chain<V>& ch, const LanePlan& plan, int32_t k, LaneState& state, uint32_t clock)
{
    using U = typename Traits<V>::Unsigned;
    const LaneOperator& op = plan.mOperators[k];
    const int32_t first = ch.mFirst;
    const int32_t c = op.mControl;
    const bool carrier = (c & kAlgCarrier) != 0;

    V carried = ch.mSum;
    if ((c & kAlgTakeSum) != 0)
    {
        ch.mPrevious = ch.mSum;
        carried = Splat<V>(0);
    }
    if ((c & kAlgNoInput) != 0)
        carried = ch.mSum;
    V x = (c & kAlgNoInput) != 0 ? Splat<V>(0) : ch.mPrevious;
    if ((c & kAlgFeedbackIn) != 0)
        x += ch.mFeedback0 + ch.mFeedback1;
    // (Without self-feedback the pair is not read here; with it, it is never idle.)
    if (op.mSelfDivisor != 0)
        x += Load<V>(&state.mSelfFeedback[k][0][first]) + Load<V>(&state.mSelfFeedback[k][1][first]);

    // The phase of this sample (wrapping unsigned arithmetic, as the stepped phase wraps).
    const U phase = Load<U>(&state.mPhaseBase[k][first]) + Load<U>(&state.mIncrement[k][first]) * clock;
    const V phaseIndex = (V)(phase >> 20);
    const V w = WaveEntry(plan, op.mWave, DivideByPowerOfTwo(x, 1) + phaseIndex);
    // A mask, -1 for a negative sample: (w >> 14) != 0 for the 16-bit entry.
    const V attenuationMask = Load<V>(plan.mAttenuationMask.data());
    const V negative = (w > attenuationMask) ^ Load<V>(op.mPolarityRow.data());
    const V attenuation = w & attenuationMask;

    // The raw output feeds modulation and self-feedback; a carrier without self-feedback needs
    // only its own level below. Signed(m): a negative sample is -(m + 1), the one's complement m ^ -1.
    V raw = Splat<V>(0);
    if (!carrier || op.mSelfDivisor != 0)
        raw = ModulatorMagnitude(plan, attenuation + Load<V>(&state.mModulatorZ[k][first])) ^ negative;

    if (!op.mSelfFeedbackIdle)
    {
        // Read again rather than kept from above: the pair stays in memory across the operator.
        V self0 = Load<V>(&state.mSelfFeedback[k][0][first]);
        V self1 = Load<V>(&state.mSelfFeedback[k][1][first]);
        const int32_t d = op.mSelfDivisor;
        ShiftPair(ch.mActive, self0, self1, d >= 1 ? DivBy(raw, d, Reciprocal<V>(state, k, d)) : Splat<V>(0));
        Store(&state.mSelfFeedback[k][0][first], self0);
        Store(&state.mSelfFeedback[k][1][first], self1);
    }

    V y = raw;
    if (carrier)
    {
        // A carrier at or past the silent level gives 0 (not the one's complement of 0).
        y = (Magnitude(plan, attenuation + Load<V>(&state.mCarrierZ[k][first])) ^ negative) &
            Load<V>(&state.mCarrierOn[k][first]);
    }

    if (op.mFilterMode != 0)
    {
        y = Filter(state, k, first, op.mFilterMode, ch.mActive, y);
        // A ringing carrier filter keeps the voice alive (a ringing modulator filter only matters
        // to bypassed carriers, which the kernel never sees).
        if (carrier)
            ch.mRinging |= y != 0;
    }

    if (carrier)
    {
        // Sums stay within 32 bits: |y| <= 32768 and the pan weights are at most 65536.
        const V full = Load<V>(plan.mFullPan.data());
        const V q = Min(Max(ch.mPanOffset + Load<V>(op.mPanRow.data()), Splat<V>(0)), full);
        ch.mLeft += DivideByPowerOfTwo((full - q) * y, 15);
        ch.mRight += DivideByPowerOfTwo(q * y, 15);
        ch.mPrevious = x;
    }
    else
    {
        ch.mPrevious = y;
    }

    if ((c & kAlgFeedbackSource) != 0)
    {
        const int32_t d = plan.mGlobalDivisor;
        ShiftPair(ch.mActive, ch.mFeedback0, ch.mFeedback1,
                  d >= 1 ? DivBy(y, d, Reciprocal<V>(state, kOperatorCount, d)) : Splat<V>(0));
    }

    ch.mSum = carried + ((c & kAlgAddToSum) != 0 ? y : Splat<V>(0));
}

/** Ends one block's sample; answers the bits (slot numbers) of its slots that fell silent. */
template <class V>
FENMAR_LANES_INLINE uint32_t Finish(Chain<V>& ch, const LanePlan& plan, LaneState& state, V& left, V& right)
{
    const int32_t first = ch.mFirst;
    if (plan.mNoFeedback != 0)
        ShiftPair(ch.mActive, ch.mFeedback0, ch.mFeedback1, Splat<V>(0));
    Store(&state.mFeedback[0][first], ch.mFeedback0);
    Store(&state.mFeedback[1][first], ch.mFeedback1);

    // A voice sounds on while a carrier's envelope runs or a carrier's filter rings (what the
    // scalar code's activity marks come to without bypassed operators).
    const V carrierRuns = (Load<V>(&state.mStageBits[first]) & plan.mCarrierMask) != 0;
    const V silent = ch.mActive & ~(carrierRuns | ch.mRinging);
    const uint32_t fell = MaskBits(silent) << first;

    V l = Min(Max(ch.mLeft, Splat<V>(-65536)), Splat<V>(65535));
    V r = Min(Max(ch.mRight, Splat<V>(-65536)), Splat<V>(65535));
    if (plan.mDacMode == 0)
    {
        l = ReduceResolution(l);
        r = ReduceResolution(r);
    }
    left += l & ch.mActive;
    right += r & ch.mActive;
    return fell;
}

/**
 * B blocks side by side: each operator step runs for every block before the next operator, so
 * the blocks' independent table-lookup chains overlap instead of waiting on one another.
 */
template <class V, int32_t B>
FENMAR_LANES_INLINE uint32_t RenderChains(const LanePlan& plan, LaneState& state, const int32_t* firsts,
                                          uint32_t sounding, uint32_t clock, int32_t& left, int32_t& right)
{
    Chain<V> chains[B];
    for (int32_t b = 0; b < B; ++b)
        Begin(chains[b], state, firsts[b], sounding);
    if constexpr (B == 1)
    {
        // Unrolled, so that every operator's offsets into the state are constants (with more
        // blocks the unrolled code only spills more).
#pragma GCC unroll 6
        for (int32_t k = kOperatorCount - 1; k >= 0; --k)
            Step(chains[0], plan, k, state, clock);
    }
    else
    {
        for (int32_t k = kOperatorCount - 1; k >= 0; --k)
        {
            for (int32_t b = 0; b < B; ++b)
                Step(chains[b], plan, k, state, clock);
        }
    }
    // The blocks' mixes add up lane by lane, then across the lanes once (integer sums: the
    // order does not matter).
    uint32_t fell = 0;
    V mixLeft = Splat<V>(0);
    V mixRight = Splat<V>(0);
    for (int32_t b = 0; b < B; ++b)
        fell |= Finish(chains[b], plan, state, mixLeft, mixRight);
    int32_t sumLeft;
    int32_t sumRight;
    SumPair(mixLeft, mixRight, sumLeft, sumRight);
    left += sumLeft;
    right += sumRight;
    return fell;
}

/** The blocks of one width (at most four, one per group of eight slots), side by side. */
template <class V>
FENMAR_LANES_INLINE uint32_t RenderBlocks(const LanePlan& plan, LaneState& state, const int32_t* firsts,
                                          int32_t blocks, uint32_t sounding, uint32_t clock, int32_t& left,
                                          int32_t& right)
{
    switch (blocks)
    {
    case 0:
        return 0;
    case 1:
        return RenderChains<V, 1>(plan, state, firsts, sounding, clock, left, right);
    case 2:
        return RenderChains<V, 2>(plan, state, firsts, sounding, clock, left, right);
    case 3:
        return RenderChains<V, 3>(plan, state, firsts, sounding, clock, left, right);
    default:
        return RenderChains<V, 4>(plan, state, firsts, sounding, clock, left, right);
    }
}

/**
 * The single-lane blocks, compiled apart from the vector ones: inlined beside them, the scalar
 * code would change how the compiler lays out the vector paths.
 */
[[gnu::noinline]] FENMAR_LANES_KERNEL uint32_t RenderSingles(const LanePlan& plan, LaneState& state, uint32_t sounding,
                                                             uint32_t clock, int32_t& left, int32_t& right)
{
    return RenderBlocks<I32x1>(plan, state, state.mSingleBlocks, state.mSingleCount, sounding, clock, left, right);
}

} // namespace

FENMAR_LANES_KERNEL uint32_t VoiceLanes::Render(const LanePlan& plan, LaneState& state, uint32_t sounding,
                                                uint32_t clock, int32_t& left, int32_t& right) noexcept
{
    // Per group of eight slots: a lone sounding slot renders as a single lane (a voice is one
    // chain of dependent look-ups, which plain loads finish sooner than gathers), sounding slots
    // in both halves eight lanes wide, in one half only that half four lanes wide. The blocks
    // change only when a voice starts or stops.
    if (sounding != state.mBlockSounding)
    {
        state.mBlockSounding = sounding;
        state.mWideCount = 0;
        state.mNarrowCount = 0;
        state.mSingleCount = 0;
        for (int32_t first = 0; first < LaneState::kSlots; first += kWidth)
        {
            const uint32_t group = (sounding >> first) & 0xFFu;
            if (group == 0)
                continue;
            if (__builtin_popcount(group) <= kMaxSingleLanes)
            {
                for (uint32_t bits = group; bits != 0; bits &= bits - 1)
                    state.mSingleBlocks[state.mSingleCount++] = first + __builtin_ctz(bits);
            }
            else if ((group & 0xFu) != 0 && (group >> kNarrowWidth) != 0)
            {
                state.mWideBlocks[state.mWideCount++] = first;
            }
            else
            {
                state.mNarrowBlocks[state.mNarrowCount++] = (group & 0xFu) != 0 ? first : first + kNarrowWidth;
            }
        }
    }
    uint32_t fell = RenderBlocks<I32>(plan, state, state.mWideBlocks, state.mWideCount, sounding, clock, left, right);
    fell |= RenderBlocks<I32x4>(plan, state, state.mNarrowBlocks, state.mNarrowCount, sounding, clock, left, right);
    if (state.mSingleCount != 0)
        fell |= RenderSingles(plan, state, sounding, clock, left, right);
    return fell;
}

FENMAR_LANES_KERNEL void VoiceLanes::PrepareLevels(const LanePlan& plan, LaneState& state, uint32_t groups) noexcept
{
    // As the attenuations at the top of OperatorBank::RenderOperators: t for the raw output
    // (with the modulator offset, limited to 0..4095) and t' for a carrier, scaled to the wave's
    // 1/1024-octave steps.
    for (; groups != 0; groups &= groups - 1)
    {
        const int32_t first = __builtin_ctz(groups) * LaneState::kLevelGroup;
        for (int32_t k = 0; k < kOperatorCount; ++k)
        {
            const LaneOperator& op = plan.mOperators[k];
            const I32 base = Load(&state.mEnvelope[k][first]) + op.mLevelAttenuation;
            const I32 t = Min(Max(DivPow2(base + plan.mModLevelOffset, 14) + op.mAm, Splat(0)), Splat(4095));
            const I32 level = Max(DivPow2(base, 14) + op.mAm, Splat(0));
            Store(&state.mModulatorZ[k][first], t << 2);
            Store(&state.mCarrierZ[k][first], (level + plan.mCarrierAttenuation) << 2);
            Store(&state.mCarrierOn[k][first], level < kCarrierSilentFrom);
        }
    }
}

const int32_t* VoiceLanes::MantissaTable() noexcept
{
    static const std::array<int32_t, kExpTableSize> table = []
    {
        std::array<int32_t, kExpTableSize> t {};
        const std::array<uint16_t, kExpTableSize>& exp = GetExpTable();
        for (int32_t j = 0; j < kExpTableSize; ++j)
            t[j] = exp[j] | 0x4000;
        return t;
    }();
    return table.data();
}

} // namespace Ostrand::FenmarSynth
