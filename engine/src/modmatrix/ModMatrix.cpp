#include "modmatrix/ModMatrix.h"

#include "EngineParameterTable.h"
#include "ParamDecoding.h"
#include "envelopes/EnvSettings.h"
#include "sequencer/Arpeggiator.h"
#include "sequencer/StepSequencer.h"

namespace Ostrand::FenmarSynth
{

namespace
{

using Table = EngineParameterTable;

// Stored parameters the sources and the bases read (engine parameter indices).
constexpr uint32_t kSeqBypass = 1565;
constexpr uint32_t kSeqSync = 1566;
constexpr uint32_t kSeqRate = 1567;
constexpr uint32_t kSeqRatio = 1568;
constexpr uint32_t kSeqSteps = 1571;
constexpr uint32_t kArpSync = 1671;
constexpr uint32_t kArpRate = 1672;
constexpr uint32_t kArpRatio = 1673;
constexpr uint32_t kKeyTranspose = 1676;
constexpr uint32_t kTuning = 1677;
constexpr uint32_t kVolPedal = 1945;
constexpr uint32_t kAfterTouch = 1947;
constexpr uint32_t kPitchBend = 1948;
constexpr uint32_t kModWheel = 1949;
constexpr uint32_t kBreathCtrl = 1950;
constexpr uint32_t kMacro1 = 1956;

// Locals of an operator block, of an envelope block and of an LFO block.
constexpr uint32_t kOpFreqCoarse = 6;
constexpr uint32_t kOpDetune = 9;
constexpr uint32_t kOpFilterFreq = 14;
constexpr uint32_t kOpFilterQ = 15;
constexpr uint32_t kOpFeedback = 149;
constexpr uint32_t kOpCarrierPan = 152;
constexpr uint32_t kEnvMode = 0;
constexpr uint32_t kEnvRateMul = 2;
constexpr uint32_t kEnvSyncRateMul = 3;
constexpr uint32_t kEnvFenmarRate1 = 4;
constexpr uint32_t kEnvFenmarLevel1 = 8;
constexpr uint32_t kEnvAdsrDelay = 14;
constexpr uint32_t kEnvAdsrAttack = 15;
constexpr uint32_t kEnvAdsrDecay = 16;
constexpr uint32_t kEnvAdsrRelease = 17;
constexpr uint32_t kEnvAdsrSustain = 19;
constexpr uint32_t kEnvMsegSync = 24;
constexpr uint32_t kLfoRate = 1;
constexpr uint32_t kLfoRatio = 2;
constexpr uint32_t kLfoDelay = 3;
constexpr uint32_t kLfoSync = 5;
constexpr uint32_t kFxDryWet = 2;

constexpr int32_t kOperators = 6;

constexpr uint32_t OperatorIndex(int32_t op, uint32_t local) noexcept
{
    return Table::kOperatorFirst + Table::kOperatorSize * static_cast<uint32_t>(op) + local;
}

constexpr uint32_t EnvelopeIndex(int32_t op, uint32_t local) noexcept
{
    return OperatorIndex(op, Table::kOperatorEnvelopeLocal + local);
}

constexpr uint32_t LfoIndex(int32_t lfo, uint32_t local) noexcept
{
    return Table::kLfoFirst + Table::kLfoSize * static_cast<uint32_t>(lfo) + local;
}

/** 0..1; NaN gives 0. */
constexpr float Clamp01(float x) noexcept
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

/** Synced LFO length in whole notes of "Ratio" item k (0..16): 8 down to 1, then 1/2 .. 1/32. */
double LfoSyncBars(int32_t k) noexcept
{
    static constexpr double kDivisor[9] = { 2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 16.0, 24.0, 32.0 };
    if (k <= 7)
        return static_cast<double>(8 - (k < 0 ? 0 : k));
    return 1.0 / kDivisor[k > 16 ? 8 : k - 8];
}

} // namespace

ModMatrix::ModMatrix(const float* values, IModSourceReader& sources, IModDestinationApplier& destinations,
                     StepSequencer& sequencer, Arpeggiator& arpeggiator) noexcept
    : mValues(values), mSources(sources), mDestinations(destinations), mSequencer(sequencer), mArpeggiator(arpeggiator)
{
    mSlotEntry.fill(-1);
}

uint32_t ModMatrix::DestinationFlags(int32_t kind) noexcept
{
    if (kind == kModDestOutputVolume || (kind >= kModDestOperatorFirst && kind < kModDestOperatorFirst + 6) ||
        kind == kModDestLfoAmplitude1 || kind == kModDestLfoAmplitude1 + 1)
        return kModDestMultiplicative;
    const int32_t envRateFirst = kModDestOperatorFirst + 6 * kModRowEnvRate;
    if (kind >= envRateFirst && kind < envRateFirst + 6)
        return static_cast<uint32_t>(kind - envRateFirst + 1);
    return 0;
}

bool ModMatrix::EnvelopeSynced(int32_t env) const noexcept
{
    return Steps(Value(EnvelopeIndex(env, kEnvMode)), 3) == kEnvMseg && Switch(Value(EnvelopeIndex(env, kEnvMsegSync)));
}

bool ModMatrix::LfoSynced(int32_t lfo) const noexcept
{
    return Switch(Value(LfoIndex(lfo, kLfoSync)));
}

float ModMatrix::BaseValue(int32_t kind) const noexcept
{
    if (DestinationFlags(kind) & kModDestMultiplicative)
        return 1.0f;
    switch (kind)
    {
    case kModDestKeyTranspose:
        return Value(kKeyTranspose);
    case kModDestTuning:
        return Value(kTuning);
    case kModDestGlobalFeedback:
        return Value(Table::kFeedback);
    case kModDestArpRate:
        return Switch(Value(kArpSync)) ? Value(kArpRatio) : Value(kArpRate);
    case kModDestSeqLength:
        return Value(kSeqSteps);
    case kModDestSeqRate:
    case kModDestSeqRateStraight:
        return Switch(Value(kSeqSync)) ? Value(kSeqRatio) : Value(kSeqRate);
    case kModDestModLevel:
        return 0.5f;
    case kModDestCarrierEnvRate:
    case kModDestModulatorEnvRate:
        return 0.0f;
    default:
        break;
    }
    if (kind >= kModDestOperatorFirst && kind <= kModDestOperatorLast)
    {
        const int32_t row = (kind - kModDestOperatorFirst) / 6;
        const int32_t op = (kind - kModDestOperatorFirst) % 6;
        switch (row)
        {
        case kModRowCoarse:
            return Value(OperatorIndex(op, kOpFreqCoarse));
        case kModRowDetune:
            return Value(OperatorIndex(op, kOpDetune));
        case kModRowPitchOffset:
            return 0.5f;
        case kModRowFeedback:
            return Value(OperatorIndex(op, kOpFeedback));
        case kModRowPan:
            return Value(OperatorIndex(op, kOpCarrierPan));
        case kModRowEnvRate:
            return Value(EnvelopeIndex(op, EnvelopeSynced(op) ? kEnvSyncRateMul : kEnvRateMul));
        case kModRowAdsrDelay:
            return Value(EnvelopeIndex(op, kEnvAdsrDelay));
        case kModRowAdsrAttack:
            return Value(EnvelopeIndex(op, kEnvAdsrAttack));
        case kModRowAdsrDecay:
            return Value(EnvelopeIndex(op, kEnvAdsrDecay));
        case kModRowAdsrSustain:
            return Value(EnvelopeIndex(op, kEnvAdsrSustain));
        case kModRowAdsrRelease:
            return Value(EnvelopeIndex(op, kEnvAdsrRelease));
        case kModRowFilterFreq:
            return Value(OperatorIndex(op, kOpFilterFreq));
        case kModRowFilterQ:
            return Value(OperatorIndex(op, kOpFilterQ));
        default:
            break;
        }
        if (row >= kModRowFenmarLevel1)
            return Value(EnvelopeIndex(op, kEnvFenmarLevel1 + static_cast<uint32_t>(row - kModRowFenmarLevel1)));
        return Value(EnvelopeIndex(op, kEnvFenmarRate1 + static_cast<uint32_t>(row - kModRowFenmarRate1)));
    }
    if (kind >= kModDestLfoRate1 && kind < kModDestLfoDelay1)
    {
        const int32_t lfo = kind - kModDestLfoRate1;
        return Value(LfoIndex(lfo, LfoSynced(lfo) ? kLfoRatio : kLfoRate));
    }
    if (kind >= kModDestLfoDelay1 && kind < kModDestLfoAmplitude1)
        return Value(LfoIndex(kind - kModDestLfoDelay1, kLfoDelay));
    if (kind >= kModDestFxWet1 && kind < kModDestModLevel)
        return Value(Table::kFxFirst + Table::kFxSize * static_cast<uint32_t>(kind - kModDestFxWet1) + kFxDryWet);
    return 0.0f;
}

void ModMatrix::ApplyEnvRate(int32_t op, float x) noexcept
{
    const bool synced = EnvelopeSynced(op);
    const float f = synced ? SyncFactor(Steps(x, 8)) : RateFactor(x);
    mDestinations.SetEnvRateMultiplier(op, synced, kRateMulBase, f);
    mDestinations.SetEnvRateMultiplier(op, synced, kRateMulEffective, f);
}

void ModMatrix::Apply(int32_t kind, float x) noexcept
{
    IModDestinationApplier& d = mDestinations;
    switch (kind)
    {
    case kModDestOutputVolume:
        d.SetOutputVolumeTarget(x);
        return;
    case kModDestKeyTranspose:
        d.SetKeyTranspose(Steps(x, 49));
        return;
    case kModDestTuning:
        d.SetMasterTuning(Steps(x, 128) * 4);
        return;
    case kModDestGlobalFeedback:
        d.FeedbackScale(7.0f * x);
        return;
    case kModDestArpRate:
        mArpeggiator.ApplyRateValue(x);
        return;
    case kModDestSeqLength:
        mSequencer.SetStepCount(Steps(x, 31) + 2);
        return;
    case kModDestSeqRate:
        mSequencer.ApplyRateValue(x, false);
        return;
    case kModDestSeqRateStraight:
        mSequencer.ApplyRateValue(x, true);
        return;
    case kModDestModLevel:
        mModLevelMemory = x;
        d.SetModLevelTarget(2.0f * Clamp01(x - 0.5f + Value(Table::kModLevel)) - 1.0f);
        return;
    default:
        break;
    }
    if (kind >= kModDestOperatorFirst && kind <= kModDestOperatorLast)
    {
        const int32_t row = (kind - kModDestOperatorFirst) / 6;
        const int32_t op = (kind - kModDestOperatorFirst) % 6;
        switch (row)
        {
        case kModRowLevel:
            d.SetOperatorGainTarget(op, x);
            return;
        case kModRowCoarse:
            d.SetFreqCoarse(op, Steps(x, 66));
            return;
        case kModRowDetune:
            d.SetDetune(op, Steps(x, 31) - 15);
            return;
        case kModRowPitchOffset:
            d.SetOperatorPitchOffset(op, 8.0 * x - 4.0);
            return;
        case kModRowFeedback:
            d.SetOperatorFeedback(op, 7.0f * x);
            return;
        case kModRowPan:
            d.SetCarrierPanTarget(op, x);
            return;
        case kModRowEnvRate:
            ApplyEnvRate(op, x);
            return;
        case kModRowAdsrDelay:
            d.SetAdsrTime(op, 0, 30.0 * x, kInternalRate);
            return;
        case kModRowAdsrAttack:
            d.SetAdsrTime(op, 1, 30.0 * x, kInternalRate);
            return;
        case kModRowAdsrDecay:
            d.SetAdsrTime(op, 2, 30.0 * x, kInternalRate);
            return;
        case kModRowAdsrSustain:
            d.SetAdsrLevel(op, 1, x);
            return;
        case kModRowAdsrRelease:
            d.SetAdsrTime(op, 3, 30.0 * x, kInternalRate);
            return;
        case kModRowFilterFreq:
            d.SetOpFilterCutoff(op, static_cast<float>(Cube(x, 19999.9, 0.1)));
            return;
        case kModRowFilterQ:
            d.SetOpFilterQ(op, static_cast<float>(Cube(x, 9.5, 0.5)));
            return;
        default:
            break;
        }
        if (row >= kModRowFenmarLevel1)
            d.SetFenmarEnvLevel(op, row - kModRowFenmarLevel1, 99.0f * x);
        else
            d.SetFenmarEnvRate(op, row - kModRowFenmarRate1, 99.0f * x);
        return;
    }
    if (kind >= kModDestLfoRate1 && kind < kModDestLfoDelay1)
    {
        const int32_t lfo = kind - kModDestLfoRate1;
        if (LfoSynced(lfo))
            d.SetLfoSyncLength(lfo, LfoSyncBars(Steps(x, 17)), kInternalRate);
        else
            d.SetLfoRate(lfo, Steps(x, 100));
        return;
    }
    if (kind >= kModDestLfoDelay1 && kind < kModDestLfoAmplitude1)
    {
        d.SetLfoDelay(kind - kModDestLfoDelay1, Steps(x, 100));
        return;
    }
    if (kind >= kModDestLfoAmplitude1 && kind < kModDestFxWet1)
    {
        d.SetLfoAmplitude(kind - kModDestLfoAmplitude1, x);
        return;
    }
    if (kind >= kModDestFxWet1 && kind < kModDestModLevel)
        d.SetEffectWet(kind - kModDestFxWet1, x);
}

void ModMatrix::RestoreDestination(int32_t kind) noexcept
{
    if (kind <= kModDestNone || kind >= kModDestinationKindCount)
        return;
    IModDestinationApplier& d = mDestinations;
    if (kind == kModDestCarrierEnvRate || kind == kModDestModulatorEnvRate)
    {
        for (int32_t op = 0; op < kOperators; ++op)
        {
            d.SetEnvRateMultiplier(op, false, kRateMulEffective, RateFactor(Value(EnvelopeIndex(op, kEnvRateMul))));
            d.SetEnvRateMultiplier(op, true, kRateMulEffective,
                                   SyncFactor(Steps(Value(EnvelopeIndex(op, kEnvSyncRateMul)), 8)));
        }
        return;
    }
    if (kind >= kModDestLfoRate1 && kind < kModDestLfoDelay1)
    {
        const int32_t lfo = kind - kModDestLfoRate1;
        d.SetLfoRate(lfo, Steps(Value(LfoIndex(lfo, kLfoRate)), 100));
        d.SetLfoSyncLength(lfo, LfoSyncBars(Steps(Value(LfoIndex(lfo, kLfoRatio)), 17)), kInternalRate);
        return;
    }
    const int32_t envRateFirst = kModDestOperatorFirst + 6 * kModRowEnvRate;
    if (kind >= envRateFirst && kind < envRateFirst + 6)
    {
        const int32_t op = kind - envRateFirst;
        const float free = RateFactor(Value(EnvelopeIndex(op, kEnvRateMul)));
        const float synced = SyncFactor(Steps(Value(EnvelopeIndex(op, kEnvSyncRateMul)), 8));
        d.SetEnvRateMultiplier(op, false, kRateMulBase, free);
        d.SetEnvRateMultiplier(op, false, kRateMulEffective, free);
        d.SetEnvRateMultiplier(op, true, kRateMulBase, synced);
        d.SetEnvRateMultiplier(op, true, kRateMulEffective, synced);
        return;
    }
    Apply(kind, BaseValue(kind));
}

ModMatrix::SourceSample ModMatrix::ReadSource(int32_t kind) const noexcept
{
    SourceSample s;
    float v = 0.0f;
    bool bipolar = false;
    switch (kind)
    {
    case kModSrcPitchBend:
        v = Value(kPitchBend) * 1.9998779f - 1.0f;
        bipolar = true;
        break;
    case kModSrcModWheel:
        v = Value(kModWheel);
        break;
    case kModSrcAftertouch:
    {
        const float pressure = mSources.MaxKeyPressure();
        v = Value(kAfterTouch) > pressure ? Value(kAfterTouch) : pressure;
        break;
    }
    case kModSrcVelocity:
        v = mSources.VelocityValue();
        break;
    case kModSrcVolPedal:
        v = Value(kVolPedal);
        break;
    case kModSrcKey:
        v = mSources.KeyFollowValue();
        bipolar = true;
        break;
    case kModSrcBreath:
        v = Value(kBreathCtrl);
        break;
    case kModSrcLfo1:
    case kModSrcLfo2:
        // The bipolar form feeds additive destinations, the unipolar one multiplicative ones;
        // the source counts as bipolar for both.
        s.mAdditive = mSources.LfoOutput(kind - kModSrcLfo1, true);
        s.mMultiplicative = mSources.LfoOutput(kind - kModSrcLfo1, false);
        s.mFlags = kModSrcBipolar;
        return s;
    case kModSrcSequencer:
        v = mSequencer.SourceValue();
        bipolar = true;
        if (Switch(Value(kSeqBypass)))
            s.mFlags |= kModSrcInactive;
        break;
    case kModSrcModEnv1:
    case kModSrcModEnv2:
        v = mSources.EnvelopeOutput(7 + kind - kModSrcModEnv1, bipolar);
        break;
    case kModSrcPitchEnv:
        v = mSources.EnvelopeOutput(6, bipolar);
        break;
    default:
        if (kind >= kModSrcAmpEnv1 && kind < kModSrcLevelScale1)
        {
            v = mSources.EnvelopeOutput(kind - kModSrcAmpEnv1, bipolar);
        }
        else if (kind >= kModSrcLevelScale1 && kind < kModSrcMacro1)
        {
            v = mSources.LevelScalingValue(kind - kModSrcLevelScale1, mSources.LastKey());
            bipolar = true;
        }
        else if (kind >= kModSrcMacro1 && kind < kModSourceKindCount)
        {
            v = Value(kMacro1 + static_cast<uint32_t>(kind - kModSrcMacro1)) * 2.0f - 1.0f;
            bipolar = true;
        }
        else
        {
            s.mFlags |= kModSrcInactive;
        }
        break;
    }
    s.mAdditive = v;
    s.mMultiplicative = v;
    if (bipolar)
        s.mFlags |= kModSrcBipolar;
    return s;
}

void ModMatrix::ReadGroupSources(int32_t group) noexcept
{
    for (int32_t k = 0; k < kGroupSize; ++k)
    {
        const int32_t slot = group * kGroupSize + k;
        const int32_t kind = Steps(Value(Table::kModSourceFirst + static_cast<uint32_t>(slot)), kModSourceKindCount);
        mSourceKind[slot] = static_cast<int8_t>(kind);
        if (kind != kModSrcNone)
            mSourceSample[slot] = ReadSource(kind);
    }
}

void ModMatrix::RunEnvelopeRatePass(const Entry& entry) noexcept
{
    const bool carriers = entry.mKind == kModDestCarrierEnvRate;
    const int32_t envRateFirst = kModDestOperatorFirst + 6 * kModRowEnvRate;
    for (int32_t op = 0; op < kOperators; ++op)
    {
        if (mDestinations.IsCarrier(op) != carriers)
            continue;
        const bool synced = EnvelopeSynced(op);
        float base = Value(EnvelopeIndex(op, synced ? kEnvSyncRateMul : kEnvRateMul));
        for (int32_t i = 0; i < mActiveCount; ++i)
        {
            if (mActive[i].mKind == envRateFirst + op)
            {
                base = mActive[i].mValue;
                break;
            }
        }
        const float x = Clamp01(entry.mValue + base);
        const float f = synced ? SyncFactor(Steps(x, 8)) : RateFactor(x);
        mDestinations.SetEnvRateMultiplier(op, synced, kRateMulEffective, f);
    }
}

void ModMatrix::CollectDestinations() noexcept
{
    mActiveCount = 0;
    for (int32_t j = 0; j < kSlotCount; ++j)
    {
        const float v = Value(Table::kModDestFirst + static_cast<uint32_t>(j));
        const int32_t kind = v > 0.0f ? Steps(v, kModDestinationKindCount) : kModDestNone;
        mSlotEntry[j] = -1;
        if (kind == kModDestNone)
            continue;
        int32_t at = 0;
        while (at < mActiveCount && mActive[at].mKind != kind)
            ++at;
        if (at == mActiveCount)
        {
            mActive[at] = Entry { kind, DestinationFlags(kind), BaseValue(kind) };
            ++mActiveCount;
        }
        mSlotEntry[j] = static_cast<int8_t>(at);
    }
}

void ModMatrix::AccumulateSources() noexcept
{
    for (int32_t j = 0; j < kSlotCount; ++j)
    {
        if (mSlotEntry[j] < 0)
            continue;
        const int32_t group = j / kGroupSize;
        const int32_t d = j % kGroupSize;
        Entry& entry = mActive[mSlotEntry[j]];
        const bool multiplicative = (entry.mFlags & kModDestMultiplicative) != 0;
        float acc = entry.mValue;
        for (int32_t k = 0; k < kGroupSize; ++k)
        {
            const int32_t slot = group * kGroupSize + k;
            if (mSourceKind[slot] == kModSrcNone)
                continue;
            const SourceSample& src = mSourceSample[slot];
            if ((src.mFlags & kModSrcInactive) != 0)
                continue;
            const uint32_t amountIndex = Table::kModAmountFirst + static_cast<uint32_t>(64 * group + 8 * k + d);
            const float h = 2.0f * Value(amountIndex) - 1.0f;
            if (!multiplicative)
            {
                acc += h * src.mAdditive;
                continue;
            }
            const float s = src.mMultiplicative;
            const float m = h > 0.0f ? s - 1.0f : ((src.mFlags & kModSrcBipolar) != 0 ? s + 1.0f : s);
            const float factor = m * h + 1.0f;
            acc = factor > 0.0f ? acc * factor : 0.0f;
        }
        entry.mValue = acc;
    }
}

void ModMatrix::ApplyEntries() noexcept
{
    for (int32_t i = 0; i < mActiveCount; ++i)
    {
        if (mActive[i].mKind < kModDestCarrierEnvRate)
            Apply(mActive[i].mKind, Clamp01(mActive[i].mValue));
    }
    for (int32_t i = 0; i < mActiveCount; ++i)
    {
        if (mActive[i].mKind >= kModDestCarrierEnvRate)
            RunEnvelopeRatePass(mActive[i]);
    }
}

void ModMatrix::Evaluate() noexcept
{
    // Update keeps its own account of the entries: after a full evaluation it starts afresh.
    mStale = true;

    // 1. The selected destinations, in order of first appearance, each from its base value.
    CollectDestinations();
    if (mActiveCount == 0)
        return;

    // 2. The sources of each group act on the destination slots of that group.
    bool groupRead[kSlotCount / kGroupSize] = {};
    for (int32_t j = 0; j < kSlotCount; ++j)
    {
        const int32_t group = j / kGroupSize;
        if (mSlotEntry[j] >= 0 && !groupRead[group])
        {
            ReadGroupSources(group);
            groupRead[group] = true;
        }
    }
    AccumulateSources();

    // 3. Apply, then the envelope-rate pass of the carriers and the modulators.
    ApplyEntries();
}

} // namespace Ostrand::FenmarSynth
