#pragma once

#include "modmatrix/ModDestinations.h"
#include "modmatrix/ModSources.h"
#include "sequencer/ISynthNoteSink.h"

#include <cstdint>

namespace Ostrand::FenmarSynth
{

class fenmarProcessor;

/**
 * The processor's side of the narrow seams of the modulation matrix, the sequencer and the
 * arpeggiator: it reads the modulation sources from the synthesiser and the processor's note
 * state, applies matrix destinations to the synthesiser, the smoothers, the output stage and the
 * effect rack, and carries sequencer and arpeggiator notes to the synthesiser.
 *
 * Owned by the processor and bound to it for life; processor's thread only, nothing allocates,
 * locks or throws.
 */
class ProcessorSeams final : public IModSourceReader, public IModDestinationApplier, public ISynthNoteSink
{
public:
    explicit ProcessorSeams(fenmarProcessor& owner) noexcept : mOwner(owner) {}

    ProcessorSeams(const ProcessorSeams&) = delete;
    ProcessorSeams& operator=(const ProcessorSeams&) = delete;

    // IModSourceReader
    float LfoOutput(int32_t lfo, bool bipolar) const noexcept override;
    float EnvelopeOutput(int32_t env, bool& bipolar) const noexcept override;
    float LevelScalingValue(int32_t op, int32_t key) const noexcept override;
    float MaxKeyPressure() const noexcept override;
    float VelocityValue() const noexcept override;
    float KeyFollowValue() const noexcept override;
    int32_t LastKey() const noexcept override;

    // IModDestinationApplier
    void SetOutputVolumeTarget(double x) noexcept override;
    void SetOperatorGainTarget(int32_t op, double x) noexcept override;
    void SetCarrierPanTarget(int32_t op, double x) noexcept override;
    void SetModLevelTarget(double x) noexcept override;
    void SetKeyTranspose(int32_t transpose) noexcept override;
    void SetMasterTuning(int32_t pitchUnits) noexcept override;
    void FeedbackScale(float x) noexcept override;
    void SetFreqCoarse(int32_t op, int32_t index) noexcept override;
    void SetDetune(int32_t op, int32_t detune) noexcept override;
    void SetOperatorPitchOffset(int32_t op, double octaves) noexcept override;
    void SetOperatorFeedback(int32_t op, float x) noexcept override;
    void SetOpFilterCutoff(int32_t op, float hz) noexcept override;
    void SetOpFilterQ(int32_t op, float q) noexcept override;
    bool IsCarrier(int32_t op) const noexcept override;
    void SetEnvRateMultiplier(int32_t env, bool synced, int32_t slot, float factor) noexcept override;
    void SetAdsrTime(int32_t env, int32_t stage, double seconds, double sampleRate) noexcept override;
    void SetAdsrLevel(int32_t env, int32_t which, float level) noexcept override;
    void SetFenmarEnvRate(int32_t env, int32_t i, float rate) noexcept override;
    void SetFenmarEnvLevel(int32_t env, int32_t i, float level) noexcept override;
    void SetLfoRate(int32_t lfo, int32_t rate) noexcept override;
    void SetLfoSyncLength(int32_t lfo, double bars, double sampleRate) noexcept override;
    void SetLfoDelay(int32_t lfo, int32_t delay) noexcept override;
    void SetLfoAmplitude(int32_t lfo, float factor) noexcept override;
    void SetEffectWet(int32_t slot, float x) noexcept override;

    // ISynthNoteSink
    int32_t NoteOn(int32_t note, int32_t velocity, int32_t flags) noexcept override;
    void NoteOff(int32_t note) noexcept override;
    void AllNotesOff() noexcept override;
    void SetSustain(int32_t value) noexcept override;
    void RetriggerEnvelopes() noexcept override;
    void SetDisplayVoice(int32_t voice) noexcept override;

private:
    fenmarProcessor& mOwner;
};

} // namespace Ostrand::FenmarSynth
