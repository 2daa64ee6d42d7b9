// The eight-lane voice kernel. Each step mirrors a step of OperatorBank::RenderOperators; the
// comments name the scalar step where the lane form differs in shape.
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

/**
 * Magnitude of a sample from its log attenuation z >= 0: the exponential mantissa (with its
 * leading bit) shifted down by the octave, 0 from 15 octaves down.
 */
FENMAR_LANES_INLINE I32 Magnitude(const int32_t* mantissas, I32 z)
{
    const I32 shifted = ShiftRight(Gather32(mantissas, ~z & 0x3FF), Min(z >> 10, Splat(31)));
    return Select(z < 0x3C00, shifted, Splat(0));
}

/** Drops the low bits a DAC-less output loses (see OutputResolution::Reduce). */
FENMAR_LANES_INLINE I32 ReduceResolution(I32 x)
{
    const I32 highBit = HighestBit(x ^ (x >> 31));
    const I32 dropped = Select(highBit <= 11, Splat(1), highBit - 10);
    return x & -ShiftLeft(Splat(1), dropped);
}

/**
 * Four lanes (voices at..at+3) of one sample through operator k's filter, step for step as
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

/** Shifts a feedback pair in the active lanes: second = first, first = value. */
FENMAR_LANES_INLINE void ShiftPair(I32 active, I32& first, I32& second, I32 value)
{
    second = Select(active, first, second);
    first = Select(active, value, first);
}

static_assert(VoiceLanes::kWidth == kWidth);
static_assert(VoiceLanes::kMaxBlocks * kWidth == LaneState::kVoices);

} // namespace

namespace
{

/** The running values of one block of eight voices through the operators of one sample. */
struct Chain
{
    int32_t mFirst;
    I32 mActive;
    I32 mPanOffset;
    I32 mSum;
    I32 mPrevious;
    I32 mActivity;
    I32 mLeft;
    I32 mRight;
    I32 mFeedback0;
    I32 mFeedback1;
};

FENMAR_LANES_INLINE void Begin(Chain& ch, const LaneState& state, int32_t first, uint32_t sounding, int32_t rendered)
{
    const I32 lane = { 0, 1, 2, 3, 4, 5, 6, 7 };
    const I32 laneBit = { 1, 2, 4, 8, 16, 32, 64, 128 };
    ch.mFirst = first;
    ch.mActive = ((Splat(static_cast<int32_t>((sounding >> first) & 0xFFu)) & laneBit) != 0) & ((lane + first) < rendered);
    ch.mPanOffset = Load(&state.mPanOffset[first]);
    ch.mSum = Splat(0);
    ch.mPrevious = Splat(0);
    ch.mActivity = Splat(0);
    ch.mLeft = Splat(0);
    ch.mRight = Splat(0);
    ch.mFeedback0 = Load(&state.mFeedback[0][first]);
    ch.mFeedback1 = Load(&state.mFeedback[1][first]);
}

/** Operator k (index 0..5) of one block: one step of OperatorBank::RenderOperators per lane. */
FENMAR_LANES_INLINE void Step(Chain& ch, const LanePlan& plan, int32_t k, LaneState& state)
{
    const LaneOperator& op = plan.mOperators[k];
    const int32_t first = ch.mFirst;
    const int32_t c = op.mControl;
    const bool carrier = (c & kAlgCarrier) != 0;

    I32 carried = ch.mSum;
    if ((c & kAlgTakeSum) != 0)
    {
        ch.mPrevious = ch.mSum;
        carried = Splat(0);
    }
    if ((c & kAlgNoInput) != 0)
        carried = ch.mSum;
    I32 x = (c & kAlgNoInput) != 0 ? Splat(0) : ch.mPrevious;
    if ((c & kAlgFeedbackIn) != 0)
        x += ch.mFeedback0 + ch.mFeedback1;
    I32 self0 = Splat(0);
    I32 self1 = Splat(0);
    if (!op.mSelfFeedbackIdle)
    {
        self0 = Load(&state.mSelfFeedback[k][0][first]);
        self1 = Load(&state.mSelfFeedback[k][1][first]);
        if (op.mSelfDivisor != 0)
            x += self0 + self1;
    }

    // Attenuations: t for the raw output, t' (without the modulator offset) for a carrier.
    const I32 base = Load(&state.mEnvelope[k][first]) + op.mLevelAttenuation;

    const I32 phaseIndex = ShiftRightLogical(Load(&state.mPhase[k][first]), 20);
    const I32 w = Gather16(op.mWave, (DivPow2(x, 1) + phaseIndex) & 0xFFF);
    const I32 negative = ((w >> 14) != 0) ^ op.mPolarity; // a mask: -1 for a negative sample
    const I32 attenuation = w & 0x3FFF;

    // The raw output feeds modulation and self-feedback; a carrier without self-feedback needs
    // only its own level below.
    I32 raw = Splat(0);
    if (!carrier || op.mSelfDivisor != 0)
    {
        const I32 t = Min(Max(DivPow2(base + plan.mModLevelOffset, 14) + op.mAm, Splat(0)), Splat(4095));
        // Signed(m): a negative sample is -(m + 1), the one's complement m ^ -1.
        raw = Magnitude(plan.mMantissas, attenuation + 4 * t) ^ negative;
    }

    if (!op.mSelfFeedbackIdle)
    {
        ShiftPair(ch.mActive, self0, self1, op.mSelfDivisor >= 1 ? Div(raw, op.mSelfDivisor) : Splat(0));
        Store(&state.mSelfFeedback[k][0][first], self0);
        Store(&state.mSelfFeedback[k][1][first], self1);
    }

    I32 y = raw;
    if (carrier)
    {
        const I32 level = Max(DivPow2(base, 14) + op.mAm, Splat(0));
        const I32 z = attenuation + 4 * (level + plan.mCarrierAttenuation);
        y = Select(level < kCarrierSilentFrom, Magnitude(plan.mMantissas, z) ^ negative, Splat(0));
    }

    if (op.mFilterMode != 0)
    {
        y = Filter(state, k, first, op.mFilterMode, ch.mActive, y);
        // A ringing filter keeps the voice alive (the marks are set, not added).
        ch.mActivity |= Select(y != 0, Splat(carrier ? 2 : 4), Splat(0));
    }

    if (carrier)
    {
        // Sums stay within 32 bits: |y| <= 32768 and the pan weights are at most 65536.
        const I32 q = Min(Max(ch.mPanOffset + op.mPan, Splat(0)), Splat(65536));
        ch.mLeft += DivPow2((65536 - q) * y, 15);
        ch.mRight += DivPow2(q * y, 15);
        ch.mPrevious = x;
    }
    else
    {
        ch.mPrevious = y;
    }

    if ((c & kAlgFeedbackSource) != 0)
    {
        ShiftPair(ch.mActive, ch.mFeedback0, ch.mFeedback1,
                  plan.mGlobalDivisor >= 1 ? Div(y, plan.mGlobalDivisor) : Splat(0));
    }

    // Activity: an operator whose envelope runs keeps a modulator (bit 2) or the voice (2) alive.
    const I32 check = ((ch.mActivity & 2) == 0) & (Load(&state.mStage[k][first]) != 0);
    ch.mActivity = carrier ? Select(check, Splat(2), ch.mActivity) : Select(check, ch.mActivity | 4, ch.mActivity);

    ch.mSum = carried + ((c & kAlgAddToSum) != 0 ? y : Splat(0));
}

/** Ends one block's sample; answers the bits (voice numbers) of its voices that fell silent. */
FENMAR_LANES_INLINE uint32_t Finish(Chain& ch, const LanePlan& plan, LaneState& state, I32& left, I32& right)
{
    const int32_t first = ch.mFirst;
    if (plan.mNoFeedback != 0)
        ShiftPair(ch.mActive, ch.mFeedback0, ch.mFeedback1, Splat(0));
    Store(&state.mFeedback[0][first], ch.mFeedback0);
    Store(&state.mFeedback[1][first], ch.mFeedback1);

    // Voices whose operators fell silent stop sounding.
    const I32 silent = ch.mActive & ((ch.mActivity & 2) == 0);
    const uint32_t fell = static_cast<uint32_t>(_mm256_movemask_ps((__m256)silent)) << first;

    I32 l = Min(Max(ch.mLeft, Splat(-65536)), Splat(65535));
    I32 r = Min(Max(ch.mRight, Splat(-65536)), Splat(65535));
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
template <int32_t B>
FENMAR_LANES_INLINE uint32_t RenderChains(const LanePlan& plan, LaneState& state, const int32_t* firsts,
                                          uint32_t sounding, int32_t rendered, int32_t& left, int32_t& right)
{
    Chain chains[B];
    for (int32_t b = 0; b < B; ++b)
        Begin(chains[b], state, firsts[b], sounding, rendered);
    for (int32_t k = kOperatorCount - 1; k >= 0; --k)
    {
        for (int32_t b = 0; b < B; ++b)
            Step(chains[b], plan, k, state);
    }
    // The blocks' mixes add up lane by lane, then across the lanes once (integer sums: the
    // order does not matter).
    uint32_t fell = 0;
    I32 mixLeft = Splat(0);
    I32 mixRight = Splat(0);
    for (int32_t b = 0; b < B; ++b)
        fell |= Finish(chains[b], plan, state, mixLeft, mixRight);
    left += Sum(mixLeft);
    right += Sum(mixRight);
    return fell;
}

} // namespace

FENMAR_LANES_KERNEL uint32_t VoiceLanes::Render(const LanePlan& plan, LaneState& state, uint32_t sounding,
                                                int32_t rendered, int32_t& left, int32_t& right) noexcept
{
    // The blocks of eight that hold a sounding voice.
    int32_t firsts[kMaxBlocks];
    int32_t blocks = 0;
    for (int32_t first = 0; first < LaneState::kVoices; first += kWidth)
    {
        if (((sounding >> first) & 0xFFu) != 0)
            firsts[blocks++] = first;
    }
    switch (blocks)
    {
    case 0:
        return 0;
    case 1:
        return RenderChains<1>(plan, state, firsts, sounding, rendered, left, right);
    case 2:
        return RenderChains<2>(plan, state, firsts, sounding, rendered, left, right);
    case 3:
        return RenderChains<3>(plan, state, firsts, sounding, rendered, left, right);
    default:
        return RenderChains<4>(plan, state, firsts, sounding, rendered, left, right);
    }
}

FENMAR_LANES_KERNEL void VoiceLanes::AdvancePhases(LaneState& state, int32_t rendered) noexcept
{
    const I32 lane = { 0, 1, 2, 3, 4, 5, 6, 7 };
    for (int32_t first = 0; first < rendered; first += kWidth)
    {
        const U32 on = (U32)((lane + first) < rendered);
        for (int32_t k = 0; k < kOperatorCount; ++k)
        {
            const U32 increment = (U32)Load(&state.mIncrement[k][first]) & on;
            Store(&state.mPhase[k][first], LoadUnsigned(&state.mPhase[k][first]) + increment);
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
