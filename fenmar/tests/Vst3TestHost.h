#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace juce
{
class AudioPluginInstance;
template <typename> class AudioBuffer;
class MidiBuffer;
class PluginDescription;
class ScopedJuceInitialiser_GUI;
class VST3PluginFormat;
} // namespace juce

namespace Halvorn::Testing
{

/** Parameters a preset or a state keeps that change the sound, with a value away from their default. */
inline const std::map<std::string, float> kSoundChanges = { { "Op 1 Freq Fine", 0.8f }, { "Unison Detune", 0.9f },
                                                            { "Mod Level", 0.95f } };

/** One class of a VST3 bundle as JUCE's host lists it (JUCE lists audio-module classes only). */
struct HostedClassInfo
{
    std::string mName;
    std::string mCategory; ///< the class's sub-categories, e.g. "Instrument|Synth"
    std::string mManufacturer;
    std::string mVersion;
    std::string mFormat;   ///< "VST3"
    int32_t mUniqueId = 0; ///< JUCE's id of the class: a hash of its class id
    int32_t mDeprecatedUid = 0;
    bool mIsInstrument = false;
    int mInputChannels = 0;
    int mOutputChannels = 0;
};

/**
 * An independent VST3 host for the tests: JUCE's own VST3 hosting. The thread that constructs
 * it becomes JUCE's message thread and must make every call; destroying it shuts JUCE down,
 * which releases the loaded modules (their ModuleExit runs).
 */
class Vst3TestHost
{
public:
    /** A plug-in created, initialised and prepared by the host; destroying it terminates and releases it. */
    class Instance
    {
    public:
        explicit Instance(std::unique_ptr<juce::AudioPluginInstance> plugin);
        ~Instance();

        std::string GetName() const;
        int GetOutputChannels() const;
        bool AcceptsMidi() const;

        /**
         * Prepares for `sampleRate` and blocks of at most `blockSize` frames (setupProcessing, then
         * setActive(true)); a second call with another rate or size deactivates first, as hosts do.
         */
        void Prepare(double sampleRate, int blockSize);

        /** Suspends processing as a host does before a change: JUCE's suspend flag, then setActive(false). */
        void Suspend();

        /** Resumes after Suspend at `sampleRate` and `blockSize` (setupProcessing, setActive(true)). */
        void Resume(double sampleRate, int blockSize);

        /** The latency the host read from the plug-in when it was last prepared, in frames. */
        int GetLatency() const;

        /** Queues a note-on (channel 1) for the next Render, `offset` frames into its block. */
        void NoteOn(int note, float velocity, int offset);

        /** Queues a note-off (channel 1) for the next Render, `offset` frames into its block. */
        void NoteOff(int note, int offset);

        /**
         * Renders one block of `frames` frames, from zeroed buffers, with the queued notes, and
         * answers the output channels' samples.
         */
        std::vector<std::vector<float>> Render(int frames);

        /**
         * Renders one block of `frames` frames into buffers first filled with 1.0, with one
         * note-on, and answers the largest absolute sample of all output channels.
         */
        float RenderBlock(int frames);

        /** The VST3 component the host talks to (an IComponent*), for interface checks. */
        void* GetComponent() const;

        /**
         * Moves the parameter named `name` as the host's automation does (JUCE's parameter object:
         * the edit controller is told, the next block carries the change). False without it.
         */
        bool SetParameter(const std::string& name, float value);

        /** The value the host shows for the parameter named `name` (normalised); empty without it. */
        std::optional<float> GetParameter(const std::string& name) const;

        /**
         * Lets the host handle its pending messages for `milliseconds` (what the plug-in asked of it
         * from other threads, such as a restartComponent, is applied there). Host's message thread.
         */
        void HandleMessages(int milliseconds);

        /** The names of the parameters the host may automate, in the host's order. */
        std::vector<std::string> GetAutomatableParameterNames() const;

        /** The host's indices of the parameters it may automate, in the host's order. Message thread. */
        std::vector<int> GetAutomatableParameterIndices() const;

        /** The name of the host's parameter at `index`. Message thread. */
        std::string GetParameterName(int index) const;

        /**
         * Moves the host's parameter at `index` as an automation thread does (JUCE's setValue: the
         * next block carries the value, the edit controller is told on the message thread). Any thread.
         */
        void SetParameterAt(int index, float value);

        /** The value the host shows for its parameter at `index` (normalised). Any thread. */
        float GetParameterAt(int index) const;

        /** The host's saved state of the plug-in (JUCE's getStateInformation). Message thread. */
        std::string GetStateInformation();

        /** Hands a saved state to the plug-in (JUCE's setStateInformation). Message thread. */
        void SetStateInformation(const std::string& state);

        /**
         * Calls `before` right before and `after` right after each processBlock of Render and
         * RenderBlock (nothing else of the host's block runs in between); empty functions stop it.
         * Call while no block is rendered.
         */
        void SetAroundProcess(std::function<void()> before, std::function<void()> after);

    private:
        struct QueuedNote
        {
            int mNote;
            float mVelocity; ///< 0 for a note-off
            int mOffset;
        };

        /** processBlock between the calls of SetAroundProcess. */
        void ProcessBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

        std::unique_ptr<juce::AudioPluginInstance> mPlugin;
        std::vector<QueuedNote> mQueued;
        std::function<void()> mBeforeProcess;
        std::function<void()> mAfterProcess;
    };

    Vst3TestHost();
    ~Vst3TestHost();

    /**
     * The chunks a saved state of JUCE's host holds ("IComponent", "IEditController"), each with
     * its size in bytes; a chunk the plug-in did not give (its getState failed) is missing.
     */
    static std::map<std::string, size_t> StateChunks(const std::string& state);

    /**
     * A saved state of JUCE's host whose component chunk is that of `componentFrom` and whose
     * edit-controller chunk is that of `controllerFrom`: what one save yields when the values
     * change between the two getState calls it makes. Empty when either has no such chunk.
     */
    static std::string MixStateChunks(const std::string& componentFrom, const std::string& controllerFrom);

    /** The classes of the bundle at `bundlePath` that JUCE lists; empty when it cannot load it. */
    std::vector<HostedClassInfo> ListClasses(const std::string& bundlePath);

    /**
     * Creates and initialises the class named `name` of the bundle; null (and `error` set) when
     * the host cannot. As a host does, the bundle is scanned once (JUCE's scan creates an instance
     * of each class) and every instance is created from that scan.
     */
    std::unique_ptr<Instance> Create(const std::string& bundlePath, const std::string& name, std::string& error);

private:
    /** The classes of the bundle as the first scan found them; scanned on the first call. */
    const std::vector<std::unique_ptr<juce::PluginDescription>>& Scan(const std::string& bundlePath);

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
    std::unique_ptr<juce::VST3PluginFormat> mFormat;
    std::map<std::string, std::vector<std::unique_ptr<juce::PluginDescription>>> mScans;
};

/**
 * One middle C held for 12 blocks of `frames`, then released, 24 blocks in all, both channels
 * block after block. It starts after 40 silent blocks, in which values pushed by a load or a
 * state finish their glide, so that two renders of one sound compare sample by sample.
 */
std::vector<float> RenderSettledNote(Vst3TestHost::Instance& instance, int frames);

/**
 * The fundamental frequency of a steady stretch by normalised autocorrelation: the first lag
 * whose correlation is a local peak within 10 % of the strongest one (an FM voice may carry
 * strong harmonics, which peak at fractions of the period but lower), refined by a parabola;
 * 0 when the stretch is shorter than two periods of 50 Hz.
 */
double Fundamental(const std::vector<float>& x, double rate);

/** The largest sample difference of two renders; infinity when their lengths differ. */
float LargestDifference(const std::vector<float>& a, const std::vector<float>& b);

} // namespace Halvorn::Testing
