// Stretches of silence written whole (RenderSilence) against the same engine rendered sample by
// sample, and against reference rendering: random patches with long rests between rare events,
// glides, bends, LFO pitch modulation, synced LFOs and tempo changes moving during the rests, and
// runs cut at random lengths so that control ticks fall on their first and last samples. Output
// and state must match bit for bit.
#include "SynthRandomPatch.h"

#include <gtest/gtest.h>

#include <memory>

using namespace SynthTest;

namespace
{

/** Asserts the state RenderSilence may touch, or that control ticks read afterwards, is equal. */
void ExpectSameState(const SynthEngine& a, const SynthEngine& b, uint32_t seed, int32_t at)
{
    ASSERT_EQ(a.GlobalPitchModulation(), b.GlobalPitchModulation()) << seed << " @" << at;
    ASSERT_EQ(a.Lfos().AmAttenuation(), b.Lfos().AmAttenuation()) << seed << " @" << at;
    for (int32_t n = 0; n < LfoBank::kLfoCount; ++n)
    {
        ASSERT_EQ(a.Lfos().Lfo(n).mPhase, b.Lfos().Lfo(n).mPhase) << seed << " @" << at;
        ASSERT_EQ(a.Lfos().Lfo(n).mValue, b.Lfos().Lfo(n).mValue) << seed << " @" << at;
    }
    for (int32_t v = 0; v < SynthEngine::kVoiceCount; ++v)
    {
        const SynthVoice& x = a.Voice(v);
        const SynthVoice& y = b.Voice(v);
        ASSERT_EQ(x.mActivity, y.mActivity) << seed << " @" << at << " voice " << v;
        ASSERT_EQ(x.mPortaCurrent, y.mPortaCurrent) << seed << " @" << at << " voice " << v;
        ASSERT_EQ(x.mGlissando, y.mGlissando) << seed << " @" << at << " voice " << v;
        ASSERT_EQ(x.mRetuning, y.mRetuning) << seed << " @" << at << " voice " << v;
        ASSERT_EQ(x.mPitchWithEnvelope, y.mPitchWithEnvelope) << seed << " @" << at << " voice " << v;
        ASSERT_EQ(x.mPitchWithoutEnvelope, y.mPitchWithoutEnvelope) << seed << " @" << at << " voice " << v;
        for (int32_t k = 0; k < kOperatorCount; ++k)
        {
            ASSERT_EQ(a.OperatorPhase(v, k), b.OperatorPhase(v, k)) << seed << " @" << at << " voice " << v;
            ASSERT_EQ(a.OperatorIncrement(v, k), b.OperatorIncrement(v, k)) << seed << " @" << at << " voice " << v;
        }
    }
}

/** Settings that move while nothing sounds, applied to every engine alike. */
void RandomRestMotion(Random& r, std::initializer_list<SynthEngine*> engines)
{
    const int32_t kind = r.Int(0, 5);
    const int32_t value = r.Int(0, 127);
    const int32_t lfo = r.Int(0, 1);
    for (SynthEngine* s : engines)
    {
        switch (kind)
        {
        case 0:
            s->SetPortaTime(value % 100);
            break;
        case 1:
            s->SetGlissando(value < 40);
            break;
        case 2:
            s->SetTempo(60.0f + static_cast<float>(value));
            break;
        case 3:
            s->Lfos().SetLfoSync(lfo, value < 30);
            s->Lfos().SetLfoSyncLength(lfo, value % 17);
            break;
        case 4:
            s->Lfos().SetLfoRetrig(lfo, value < 64);
            break;
        default:
            s->SetPitchEnvAmount(static_cast<float>(value) / 127.0f);
            break;
        }
    }
}

} // namespace

TEST(SynthSilence, SilentRunsMatchSampleBySampleRendering)
{
    int64_t silentSamples = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed)
    {
        auto plain = std::make_unique<SynthEngine>();
        auto silent = std::make_unique<SynthEngine>();
        auto reference = std::make_unique<SynthEngine>();
        reference->SetReferenceRendering(true);
        Random r { seed * 104729u };
        const std::initializer_list<SynthEngine*> all { plain.get(), silent.get(), reference.get() };
        RandomPatch(r, all);
        const int32_t polyphony = r.Int(1, 16);
        const int32_t porta = r.Chance(60) ? r.Int(60, 99) : 0;
        for (SynthEngine* s : all)
        {
            s->SetPolyphony(polyphony);
            s->SetPortaTime(porta);
            s->SetBendRange(12);
        }
        int32_t at = 0;
        for (int32_t run = 0; run < 400; ++run)
        {
            // Rare events: long rests, notes arriving at any sample of a run.
            if (r.Chance(12))
                RandomEvent(r, all);
            if (r.Chance(8))
                RandomRestMotion(r, all);
            const int32_t length = r.Chance(20) ? r.Int(1, 3) : r.Int(1, 400);
            int32_t done = 0;
            while (done < length)
            {
                float a[2 * 400];
                float b[2];
                float c[2];
                int32_t count = silent->RenderSilence(a, length - done);
                silentSamples += count;
                if (count == 0)
                {
                    silent->RenderSample(a);
                    count = 1;
                }
                for (int32_t i = 0; i < count; ++i, ++at)
                {
                    plain->RenderSample(b);
                    reference->RenderSample(c);
                    ASSERT_TRUE(SameBits(a[2 * i], b[0]) && SameBits(a[2 * i + 1], b[1]))
                        << "seed " << seed << ", sample " << at << ": " << a[2 * i] << " / " << b[0];
                    ASSERT_TRUE(SameBits(b[0], c[0]) && SameBits(b[1], c[1])) << "seed " << seed << ", sample " << at;
                }
                done += count;
            }
            ExpectSameState(*plain, *silent, seed, at);
            if (HasFatalFailure())
                return;
        }
    }
    // The rests must have gone through the silent path for the comparison to mean anything.
    EXPECT_GT(silentSamples, 100000);
}

TEST(SynthSilence, NoteAfterLongGlidingRestStartsWhereSampleBySampleWould)
{
    // A slow glide keeps moving while the voices are idle, and free-running phases (no key sync)
    // carry on through the rest: the next note must find both where per-sample rendering would.
    auto plain = std::make_unique<SynthEngine>();
    auto silent = std::make_unique<SynthEngine>();
    for (SynthEngine* s : { plain.get(), silent.get() })
    {
        s->SetPolyphony(1);
        s->SetPortaTime(99);
        for (int32_t k = 0; k < kOperatorCount; ++k)
            s->Operators().SetOscRetrig(k, false);
        s->NoteOn(36, 100);
        s->NoteOff(36);
    }
    int64_t silentSamples = 0;
    float a[2 * 512];
    float b[2];
    for (int32_t step = 0; step < 200; ++step)
    {
        if (step % 50 == 25)
        {
            plain->NoteOn(84 - step / 10, 90);
            silent->NoteOn(84 - step / 10, 90);
        }
        if (step % 50 == 27)
        {
            plain->NoteOff(84 - step / 10);
            silent->NoteOff(84 - step / 10);
        }
        if (step % 7 == 3)
        {
            plain->SetPitchBend(step % 128);
            silent->SetPitchBend(step % 128);
        }
        for (int32_t done = 0; done < 512;)
        {
            int32_t count = silent->RenderSilence(a, 512 - done);
            silentSamples += count;
            if (count == 0)
            {
                silent->RenderSample(a);
                count = 1;
            }
            for (int32_t i = 0; i < count; ++i)
            {
                plain->RenderSample(b);
                ASSERT_TRUE(SameBits(a[2 * i], b[0]) && SameBits(a[2 * i + 1], b[1])) << step << " " << done + i;
            }
            done += count;
        }
        ExpectSameState(*plain, *silent, 77u, step);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(silentSamples, 1000);
}
