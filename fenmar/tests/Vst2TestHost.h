#pragma once

// The VST2 interface declaration; the including target builds with -Wno-cpp (it emits #warning lines).
#include <pluginterfaces/fst/fst.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Halvorn::Fenmar::Testing
{

/**
 * What the test host answers the effect; one current at a time (the callback has no user pointer
 * of its own). Its callback may run on any thread the effect calls from.
 */
struct Vst2HostAnswers
{
    intptr_t version = 2400;
    std::map<std::string, intptr_t> canDo;
    std::vector<int32_t> automated;

    /** The answers the callback uses; null: it answers 0 to everything. */
    static Vst2HostAnswers*& Current();
    /** The host callback handed to VSTPluginMain. */
    static intptr_t Callback(AEffect*, int opcode, int index, intptr_t, void* ptr, float);
};

/** One MIDI message at a frame of the next block. */
struct Vst2Midi
{
    std::array<uint8_t, 3> mData;
    int32_t mFrame = 0;
};

/** One effect made by VSTPluginMain; closed when it goes. Test thread, but Render on the audio thread. */
class Vst2Effect
{
public:
    explicit Vst2Effect(AEffect* effect) : mEffect(effect) {}
    ~Vst2Effect();
    Vst2Effect(const Vst2Effect&) = delete;
    Vst2Effect& operator=(const Vst2Effect&) = delete;

    AEffect* Get() const { return mEffect; }

    intptr_t Dispatch(int opcode, int index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    /** A text the effect writes into a host buffer (names, labels, displays). */
    std::string Text(int opcode, int index);
    /** The index of the exported parameter named `name`; -1 when there is none. */
    int IndexOf(const std::string& name);
    /** Sets the parameter named `name`; false when there is none. */
    bool Set(const std::string& name, float value);
    /** The value of the parameter named `name`; -1 when there is none. */
    float Get(const std::string& name);

    /** Sets rate and largest block, then switches the effect on; the block size is the one Render uses. */
    void Prepare(float sampleRate = 48000.0f, int blockSize = 256);
    int BlockSize() const { return mBlock; }

    /** Renders one block of BlockSize() with the MIDI messages at offset 0; both channels, one after the other. */
    std::vector<float> Render(std::vector<std::array<uint8_t, 3>> messages = {});

    /** Sends the messages for the next block; with their frames; allocates nothing once it has room for them. */
    void SendMidi(const std::vector<Vst2Midi>& messages);
    /** Renders `frames` frames (at most the largest block) into the two channels; allocates nothing. */
    void RenderInto(float* left, float* right, int frames);

    /** One middle C held for 12 blocks after 40 settling blocks, then released: 24 blocks. */
    std::vector<float> RenderSettledNote();
    /** The effect's chunk; empty when it gives none. */
    std::string Chunk();

private:
    AEffect* mEffect;
    int mBlock = 256;
    std::vector<VstMidiEvent> mMidiEvents;
    std::vector<char> mMidiList;
};

/** The bundle's module opened by path, as a VST2 host opens it; closed when it goes. */
class Vst2Module
{
public:
    /** Opens `path`; Loaded() tells whether it worked (Error() tells why not). */
    explicit Vst2Module(const std::string& path);
    ~Vst2Module();
    Vst2Module(const Vst2Module&) = delete;
    Vst2Module& operator=(const Vst2Module&) = delete;

    bool Loaded() const { return mMain != nullptr; }
    const std::string& Error() const { return mError; }
    void* Handle() const { return mHandle; }

    /** The effect record VSTPluginMain answers with the current host answers; null when refused. */
    AEffect* MakeRecord();
    /** An effect, switched on at `sampleRate` and `blockSize`, with digital silence between notes. */
    std::unique_ptr<Vst2Effect> Make(float sampleRate = 48000.0f, int blockSize = 256);

private:
    void* mHandle = nullptr;
    AEffect* (*mMain)(audioMasterCallback) = nullptr;
    std::string mError;
};

/** The largest magnitude among the samples. */
float Loudest(const std::vector<float>& samples);
/** The largest difference between two equally long sample lists; infinite when the lengths differ. */
float LargestDifference(const std::vector<float>& a, const std::vector<float>& b);

} // namespace Halvorn::Fenmar::Testing
