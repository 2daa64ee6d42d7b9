// Parameter dispatch, part 2: the repeated blocks (LFOs, operators, envelopes).
#include "fenmarProcessor.h"

#include "ParamDecoding.h"
#include "envelopes/EnvSettings.h"
#include "tables/WaveTables.h"

namespace Ostrand::FenmarSynth
{

namespace
{
constexpr double kInternalRate = SynthEngine::kInternalRate;

/** LFO sync length in whole notes for "Ratio" item k of 17: 8 .. 1 whole notes, then 1/2 .. 1/32. */
double LfoSyncLength(int32_t k) noexcept
{
    static constexpr double kDivisors[9] = { 2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 16.0, 24.0, 32.0 };
    return k <= 7 ? double(8 - k) : 1.0 / kDivisors[k - 8];
}

/** MsegNum and MsegSyncNum: int(16v) + 1, at most 16. */
int32_t PointCount(float v) noexcept
{
    const int32_t k = static_cast<int32_t>(16.0f * v) + 1;
    return k < 16 ? k : 16;
}
} // namespace

void fenmarProcessor::ApplyLfoParameter(int32_t lfo, uint32_t local, float v) noexcept
{
    LfoBank& lfos = mSynth.Lfos();
    // clang-format off
    switch (local)
    {
    case 0: lfos.SetLfoWave(lfo, Steps(v, 6)); break;
    case 1: lfos.SetLfoRate(lfo, Steps(v, 100)); break;
    case 2: lfos.SetLfoSyncLength(lfo, LfoSyncLength(Steps(v, 17)), kInternalRate); break;
    case 3: lfos.SetLfoDelay(lfo, Steps(v, 100)); break;
    case 4: lfos.SetLfoRetrig(lfo, Switch(v)); break;
    case 5: lfos.SetLfoSync(lfo, Switch(v)); break;
    default: break; // "Phase" is written by the display update
    }
    // clang-format on
}

void fenmarProcessor::ApplyOperatorParameter(int32_t op, uint32_t local, float v) noexcept
{
    if (local >= Table::kOperatorEnvelopeLocal && local < Table::kOperatorEnvelopeLocal + Table::kEnvelopeSize)
    {
        ApplyEnvelopeParameter(op, local - Table::kOperatorEnvelopeLocal, v);
        return;
    }
    OperatorBank& ops = mSynth.Operators();
    // clang-format off
    switch (local)
    {
    case 0: ops.SetOperatorOn(op, v < 0.5f); break;
    case 1: ops.SetOscBypass(op, Switch(v)); break;
    case 2: ops.SetOscWave(op, WaveTables::Get(Steps(v, 25))); break; // 0 the sine, else stored table k - 1
    case 3: ops.SetOscPolarity(op, Switch(v)); break;
    case 4: ops.SetOscFixedMode(op, Switch(v)); break;
    case 5: ops.SetOscRetrig(op, Switch(v)); break;
    case 6: ops.SetFreqCoarse(op, Steps(v, 66)); break;
    case 7: ops.SetFreqFine(op, v); break;
    case 8: ops.SetFreqFixed(op, Cube(v, 19999.63, 0.37)); break;
    case 9: ops.SetDetune(op, Steps(v, 31) - 15); break;
    case 10: ops.SetPitchEnvBypass(op, Switch(v)); break;
    case 11: ops.SetOpFilterOn(op, Switch(v)); break;
    case 12: ops.SetOpFilterMode(op, Steps(v, 3)); break;
    case 13: ops.SetOpFilterKeyFollow(op, Switch(v)); break;
    case 14: ops.SetOpFilterCutoff(op, float(Cube(v, 19999.9, 0.1))); break;
    case 15: ops.SetOpFilterQ(op, float(Cube(v, 9.5, 0.5))); break;
    case 143: ops.SetLevelScaleMode(op, Switch(v) ? 1 : 0); break;
    case 144: ops.SetLevelScaleBreakPoint(op, Steps(v, 100)); break;
    case 145: ops.SetLevelScaleCurve(op, 0, Steps(v, 4)); break;
    case 146: ops.SetLevelScaleCurve(op, 1, Steps(v, 4)); break;
    case 147: ops.SetLevelScaleDepth(op, 0, Steps(v, 100)); break;
    case 148: ops.SetLevelScaleDepth(op, 1, Steps(v, 100)); break;
    case 149: ops.SetOperatorFeedback(op, 7.0f * v); break;
    case 150: ops.SetOutputLevel(op, Steps(v, 100)); break;
    case 151: ops.SetVelocitySens(op, Steps(v, 8)); break;
    case 152: mOperatorPan[uint32_t(op) % Table::kOperatorCount].SetTarget(v); break;
    case 153: ops.SetAmpModSens(op, Steps(v, 4)); break;
    default: break;
    }
    // clang-format on
}

void fenmarProcessor::ApplyEnvelopeParameter(int32_t env, uint32_t local, float v) noexcept
{
    EnvelopeBank& envs = mSynth.Envelopes();
    if (local >= 31 && local <= 122)
    {
        // The multi-segment tables: rates, levels and curves, free set then synced set each.
        if (local <= 45)
            envs.SetMsegRate(env, kMsegFree, int32_t(local - 31), 120.0 * v, kInternalRate);
        else if (local <= 60)
            envs.SetMsegRate(env, kMsegSynced, int32_t(local - 46), v, kInternalRate);
        else if (local <= 76)
            envs.SetMsegLevel(env, kMsegFree, int32_t(local - 61), v);
        else if (local <= 92)
            envs.SetMsegLevel(env, kMsegSynced, int32_t(local - 77), v);
        else if (local <= 107)
            envs.SetMsegCurve(env, kMsegFree, int32_t(local - 93), 20.0f * v - 10.0f);
        else
            envs.SetMsegCurve(env, kMsegSynced, int32_t(local - 108), 20.0f * v - 10.0f);
        return;
    }
    // clang-format off
    switch (local)
    {
    case 0: envs.SetEnvMode(env, Steps(v, 3)); break;
    case 1: envs.SetEnvRateScale(env, Steps(v, 8)); break;
    case 2:
    {
        const float f = RateFactor(v);
        envs.SetEnvRateMultiplier(env, false, kRateMulBase, f);
        envs.SetEnvRateMultiplier(env, false, kRateMulEffective, f);
        break;
    }
    case 3:
    {
        const float f = SyncFactor(Steps(v, 8));
        envs.SetEnvRateMultiplier(env, true, kRateMulBase, f);
        envs.SetEnvRateMultiplier(env, true, kRateMulEffective, f);
        break;
    }
    case 4: case 5: case 6: case 7: envs.SetFenmarEnvRate(env, int32_t(local - 4), 99.0f * v); break;
    case 8: case 9: case 10: case 11: envs.SetFenmarEnvLevel(env, int32_t(local - 8), 99.0f * v); break;
    case 14: case 15: case 16: case 17: envs.SetAdsrTime(env, int32_t(local - 14), 30.0 * v, kInternalRate); break;
    case 18: case 19: envs.SetAdsrLevel(env, int32_t(local - 18), v); break;
    case 22: case 23: envs.SetMsegPointCount(env, local == 23 ? kMsegSynced : kMsegFree, PointCount(v)); break;
    case 24: envs.SetMsegSync(env, Switch(v)); break;
    case 25: envs.SetMsegLoop(env, Switch(v)); break;
    case 26: case 27: case 28: case 29:
        envs.SetMsegLoopPoint(env, local >= 28 ? kMsegSynced : kMsegFree, local == 27 || local == 29, Steps(v, 16));
        break;
    case 30:
        if (env >= 6) // operator envelopes are never bipolar
            envs.SetMsegBipolar(env, Switch(v));
        break;
    default: break; // State and Pos: written by the display update
    }
    // clang-format on
}

} // namespace Ostrand::FenmarSynth
