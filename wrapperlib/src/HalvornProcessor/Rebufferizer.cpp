#include "HalvornProcessor/Rebufferizer.h"

#include "Log.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Halvorn::WrapperLib
{

void Rebufferizer::Store::Resize(size_t count)
{
    mChannels.resize(count, std::vector<float>(kStoreFrames, 0.0f));
    mPointers.resize(count);
    for (size_t i = 0; i < count; ++i)
        mPointers[i] = mChannels[i].data();
}

void Rebufferizer::Store::Zero()
{
    for (std::vector<float>& channel : mChannels)
        std::fill(channel.begin(), channel.end(), 0.0f);
}

Rebufferizer::Rebufferizer()
    : mPending(kMaxPending)
{
}

bool Rebufferizer::Configure(const Halvorn::Processor::Info_V6& info, uint32_t indexOffset)
{
    mInfo = info;
    mInputs.Resize(static_cast<size_t>(std::max(0, info.mNumInputs)));
    mAux.Resize(static_cast<size_t>(std::max(0, info.mNumAuxBuffers)));
    mOutputs.Resize(static_cast<size_t>(std::max(0, info.mNumOutputs)));
    mFeedback.Resize(static_cast<size_t>(std::max(0, info.mNumFeedbackOutputs)));

    for (ProcessDataWithBuffers* record : { &mBlock, &mCarry })
    {
        record->outputs = mOutputs.mPointers.data();
        record->numOutputs = static_cast<uint32_t>(mOutputs.mPointers.size());
        record->feedback = mFeedback.mPointers.data();
        record->numFeedback = static_cast<uint32_t>(mFeedback.mPointers.size());
    }
    mBlock.inputs = mInputs.mPointers.data();
    mBlock.numInputs = static_cast<int32_t>(mInputs.mPointers.size());
    mBlock.aux = mAux.mPointers.data();
    mBlock.numAux = static_cast<uint32_t>(mAux.mPointers.size());

    if (info.mNumSlotMidiOutputs > 0)
    {
        uint32_t count = static_cast<uint32_t>(info.mNumSlotMidiOutputs);
        if (count > kMaxSlotMidiOutputs)
        {
            CLog::GetInstance()->LogIfEnabled("midi", CLog::kError, "The engine requires ", count,
                                              " slot midi outputs, but ProcessDataWithBuffers supports a maximum of ",
                                              kMaxSlotMidiOutputs);
            count = kMaxSlotMidiOutputs;
        }
        for (ProcessDataWithBuffers* record : { &mBlock, &mCarry })
        {
            record->numSlotMidiOut = count;
            for (uint32_t slot = 0; slot < count; ++slot)
                record->SlotMidiOut(slot).count = 0;
        }
    }

    mIndexOffset = indexOffset;
    mOutputs.Zero();
    mFeedback.Zero();
    Restart();
    RebuildIdIndex();
    return true;
}

void Rebufferizer::SetBlockSize(uint32_t blockSize)
{
    mBlockSize = blockSize;
    mBlock.numFrames = blockSize;
    mCarry.numFrames = blockSize;
    Restart();
}

void Rebufferizer::SetFixedHostSize(uint32_t size, bool declared)
{
    mFixedHostSize = size;
    mFixedHostSizeDeclared = declared;
    if (declared)
        mFill = 0;
}

void Rebufferizer::Clear()
{
    mOutputs.Zero();
    mFeedback.Zero();
    Restart();
}

void Rebufferizer::Restart()
{
    mFill = 0;
    mStartTempo = 0.0f;
    mStartPosition = 0.0f;
    mStartPlaying = false;
}

} // namespace Halvorn::WrapperLib

namespace Halvorn::WrapperLib
{

namespace
{
void NoteSizeError(std::atomic<uint32_t>& count, std::atomic<int32_t>& host, std::atomic<int32_t>& configured,
                   int32_t n, int32_t m)
{
    host.store(n, std::memory_order_relaxed);
    configured.store(m, std::memory_order_relaxed);
    count.fetch_add(1, std::memory_order_release);
}

/** Moves the packets with offset below `count` to `target` (shifted by `hostOffset`) and keeps the rest shifted back. */
template <typename Packet>
void MovePackets(Processor::PacketList<Packet>& source, Processor::PacketList<Packet>& target, uint32_t capacity,
                 uint32_t hostOffset, uint32_t count)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < source.count; ++i)
    {
        Packet packet = source.packets[i];
        if (packet.sampleOffset < static_cast<int32_t>(count))
        {
            if (target.packets != nullptr && target.count < capacity)
            {
                packet.sampleOffset += static_cast<int32_t>(hostOffset);
                target.packets[target.count++] = packet;
            }
        }
        else
        {
            packet.sampleOffset -= static_cast<int32_t>(count);
            source.packets[kept++] = packet;
        }
    }
    source.count = kept;
}
} // namespace

uint32_t Rebufferizer::ReportSizeErrors()
{
    static const char* const kTexts[3][2] = {
        { "Data input (", ") bigger than rebufferizer init (" },
        { "Data output (", ") bigger than rebufferizer init (" },
        { "Data feedback (", ") not equal to rebufferizer init (" },
    };
    uint32_t total = 0;
    for (int kind = 0; kind < 3; ++kind)
    {
        SizeError& error = mSizeErrors[kind];
        const uint32_t count = error.mCount.load(std::memory_order_acquire);
        const uint32_t fresh = count - error.mReported.exchange(count);
        if (fresh == 0)
            continue;
        total += fresh;
        std::cout << kTexts[kind][0] << error.mHost.load() << kTexts[kind][1] << error.mConfigured.load() << ")"
                  << std::endl;
    }
    const uint32_t accesses = mUnknownSlotAccesses.load(std::memory_order_acquire);
    if (const uint32_t fresh = accesses - mUnknownSlotReported.exchange(accesses); fresh != 0)
    {
        total += fresh;
        CLog::GetInstance()->LogIfEnabled("midi", CLog::kError, "Trying to access a midi output buffer for an unknown slot");
    }
    return total;
}

bool Rebufferizer::Process(ProcessData& host, void* readContext, ReadValueFunction readValue, void* blockContext,
                           ProcessBlockFunction processBlock)
{
    // Size checks: counted here, reported as text from the message thread.
    if (host.numInputs > static_cast<int32_t>(mInputs.mPointers.size()))
    {
        NoteSizeError(mSizeErrors[0].mCount, mSizeErrors[0].mHost, mSizeErrors[0].mConfigured, host.numInputs,
                      static_cast<int32_t>(mInputs.mPointers.size()));
        return false;
    }
    if (host.numOutputs > mOutputs.mPointers.size())
    {
        NoteSizeError(mSizeErrors[1].mCount, mSizeErrors[1].mHost, mSizeErrors[1].mConfigured,
                      static_cast<int32_t>(host.numOutputs), static_cast<int32_t>(mOutputs.mPointers.size()));
        return false;
    }
    if (host.numFeedback != mFeedback.mPointers.size())
    {
        NoteSizeError(mSizeErrors[2].mCount, mSizeErrors[2].mHost, mSizeErrors[2].mConfigured,
                      static_cast<int32_t>(host.numFeedback), static_cast<int32_t>(mFeedback.mPointers.size()));
        return false;
    }
    const uint32_t B = mBlockSize;
    const uint32_t F = host.numFrames;
    if (B == 0)
        return false; // no block size yet: the handler was not set up

    mHostFrames = F;
    ++mCallNumber;
    MarkHostParameters(host);
    mAligned = mFixedHostSizeDeclared && F == mFixedHostSize && F % B == 0;
    const int32_t version = mInfo.mVersion;

    // Transport and channel counts of both records.
    if (version >= 3)
    {
        mBlock.transport = host.transport;
        mBlock.positionQuarterNotes = host.positionQuarterNotes;
    }
    if (version >= 4)
        mBlock.numAux = std::min(static_cast<uint32_t>(mAux.mPointers.size()), host.numAux);
    else
        mBlock.numAux = 0;
    if (version >= 6)
        mBlock.numSlotMidiOut = std::min(host.numSlotMidiOut, kMaxSlotMidiOutputs);
    for (ProcessDataWithBuffers* record : { &mBlock, &mCarry })
    {
        record->legacyTransport = host.legacyTransport;
        record->numOutputs = host.numOutputs;
        record->numFeedback = host.numFeedback;
        record->numFrames = B;
    }
    mBlock.numInputs = host.numInputs;
    mCarry.numInputs = 0;

    float tempo = host.legacyTransport.tempo;
    bool playing = host.legacyTransport.playing != 0;
    double q = 0.0;
    double p = 0.0;
    if (version >= 3)
    {
        tempo = host.transport.tempo;
        playing = host.transport.playing != 0;
        if (host.transport.sampleRate > 0.0f)
            q = static_cast<double>(tempo) / (static_cast<double>(host.transport.sampleRate) * 60.0);
        p = host.positionQuarterNotes;
    }

    mBlocksRun = 0;
    uint32_t f = 0;
    uint32_t R = F;
    bool firstPiece = true;
    uint32_t pieceStart = 0;
    while (R > 0)
    {
        const uint32_t J = mFill;
        pieceStart = f;
        if (J == 0)
        {
            mStartTempo = tempo;
            mStartPlaying = playing;
            mStartPosition = playing ? static_cast<float>(p + f * q) : 0.0f;
        }
        PendingStep();
        if (R < B - J)
        {
            CopyIn(host, f, J, R);
            if (mBlock.paramsIn.count == 0 || F < B)
                CollectParams(host, f, R, J, readContext, readValue);
            CollectMidi(host, f, R, J);
            HandOut(host, f, R, mCarry);
            mFill += R;
            f += R;
            R = 0;
        }
        else
        {
            const uint32_t L = B - J;
            CopyIn(host, f, J, L);
            if (!(J > 0 && F >= B))
                CollectParams(host, f, L, J, readContext, readValue);
            CollectMidi(host, f, L, J);
            if (!mAligned)
                HandOut(host, f, L, mCarry);

            mBlock.legacyTransport.tempo = mStartTempo;
            mBlock.legacyTransport.playing = mStartPlaying ? 1 : 0;
            if (version >= 3)
            {
                mBlock.transport.tempo = mStartTempo;
                mBlock.transport.playing = mStartPlaying ? 1 : 0;
                mBlock.positionQuarterNotes = mStartPosition;
            }
            if (mStartPlaying && J > 0 && firstPiece && std::abs(J * q - p + mStartPosition) >= 0.00001)
            {
                mBlock.positionJumpFrame = static_cast<int32_t>(J);
                mBlock.positionJumpQuarterNotes = static_cast<float>(p);
            }
            else
            {
                mBlock.positionJumpFrame = 0;
                mBlock.positionJumpQuarterNotes = mStartPosition;
            }

            processBlock(blockContext, mBlock);
            ++mBlocksRun;
            if (F >= B)
                ++mBlockCounter;
            mBlock.midiIn.count = 0;
            EmptyBlockChanges();

            if (mAligned)
            {
                HandOut(host, f, L, mBlock);
                mBlock.midiOut.count = 0;
                mBlock.paramsOut.count = 0;
            }
            else
            {
                for (uint32_t i = 0; i < mBlock.midiOut.count && mCarry.midiOut.count < kMaxMidiEvents; ++i)
                    mCarry.midiOut.packets[mCarry.midiOut.count++] = mBlock.midiOut.packets[i];
                mBlock.midiOut.count = 0;
                for (uint32_t slot = 0; slot < mBlock.numSlotMidiOut; ++slot)
                {
                    MIDIPacketList& from = mBlock.SlotMidiOut(slot);
                    MIDIPacketList& to = mCarry.SlotMidiOut(slot);
                    for (uint32_t i = 0; i < from.count && to.count < kMaxMidiEvents; ++i)
                        to.packets[to.count++] = from.packets[i];
                    from.count = 0;
                }
                mCarry.numSlotMidiOut = mBlock.numSlotMidiOut;
                const uint32_t changes = std::min(mBlock.paramsOut.count, kMaxOutputParameterChanges);
                std::copy_n(mBlock.paramsOut.packets, changes, mCarry.paramsOut.packets);
                mCarry.paramsOut.count = changes;
                mBlock.paramsOut.count = 0;
            }
            mFill = 0;
            f += L;
            R -= L;
        }
        firstPiece = false;
        if (mPendingCount > 0)
            RecordPending(host, static_cast<int64_t>(f) - 1, pieceStart, readContext, readValue);
    }

    DropConsumedPending();

    if (F > 0)
        RecordPending(host, static_cast<int64_t>(F) - 1, pieceStart, readContext, readValue);
    return true;
}

void Rebufferizer::CopyIn(const ProcessData& host, uint32_t from, uint32_t at, uint32_t count)
{
    for (int32_t c = 0; c < host.numInputs; ++c)
        if (host.inputs != nullptr && host.inputs[c] != nullptr)
            std::copy_n(host.inputs[c] + from, count, mInputs.mPointers[static_cast<size_t>(c)] + at);
    for (uint32_t c = 0; c < mBlock.numAux; ++c)
        if (host.aux != nullptr && host.aux[c] != nullptr)
            std::copy_n(host.aux[c] + from, count, mAux.mPointers[c] + at);
}

void Rebufferizer::HandOut(ProcessData& host, uint32_t hostOffset, uint32_t count, ProcessData& source)
{
    for (uint32_t c = 0; c < host.numOutputs; ++c)
        std::copy_n(mOutputs.mPointers[c] + mFill, count, host.outputs[c] + hostOffset);
    for (uint32_t c = 0; c < host.numFeedback; ++c)
        std::copy_n(mFeedback.mPointers[c] + mFill, count, host.feedback[c] + hostOffset);

    MovePackets(source.midiOut, host.midiOut, kMaxMidiEvents, hostOffset, count);
    for (uint32_t slot = 0; slot < host.numSlotMidiOut && host.slotMidiOut != nullptr; ++slot)
    {
        if (slot >= source.numSlotMidiOut)
        {
            // Counted here (the logger allocates), written by ReportSizeErrors on the message thread.
            mUnknownSlotAccesses.fetch_add(1, std::memory_order_release);
            continue;
        }
        MovePackets(*source.slotMidiOut[slot], *host.slotMidiOut[slot], kMaxMidiEvents, hostOffset, count);
    }
    MovePackets(source.paramsOut, host.paramsOut, kMaxOutputParameterChanges, hostOffset, count);
}

void Rebufferizer::CollectMidi(const ProcessData& host, uint32_t from, uint32_t length, uint32_t at)
{
    MIDIPacketList& target = mBlock.midiIn;
    const uint32_t examined = std::min(kMaxMidiEvents - target.count, host.midiIn.count);
    const int64_t F = mHostFrames;
    const int64_t f = from;
    const bool reachesEnd = f + length >= F;
    for (uint32_t i = 0; i < examined && target.count < kMaxMidiEvents; ++i)
    {
        MIDIPacket packet = host.midiIn.packets[i];
        const int64_t o = packet.sampleOffset;
        if (o >= f && o < f + length)
            packet.sampleOffset = static_cast<int32_t>(at + o - f);
        else if (reachesEnd && o >= F)
            packet.sampleOffset = static_cast<int32_t>(F + at - f - 1); // clamped to the last sample
        else
            continue;
        target.packets[target.count++] = packet;
    }
}

} // namespace Halvorn::WrapperLib
