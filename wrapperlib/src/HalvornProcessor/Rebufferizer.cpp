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
        PendingStep(host);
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
            mBlock.paramsIn.count = 0;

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

    // Entries already delivered are not needed as anchors any more.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < mPendingCount; ++i)
        if (mPending[i].mStamp > mConsumedMark)
            mPending[kept++] = mPending[i];
    mPendingCount = kept;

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
            CLog::GetInstance()->LogIfEnabled("midi", CLog::kError, "Trying to access a midi output buffer for an unknown slot");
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

Rebufferizer::PendingValue* Rebufferizer::FindPending(int32_t id)
{
    for (uint32_t i = 0; i < mPendingCount; ++i)
        if (mPending[i].mId == id)
            return &mPending[i];
    return nullptr;
}

bool Rebufferizer::HostHasChangesFor(const ProcessData& host, int32_t id) const
{
    for (uint32_t i = 0; i < host.paramsIn.count; ++i)
        if (host.paramsIn.packets[i].id == id)
            return true;
    return false;
}

bool Rebufferizer::ValueAt(const ProcessData& host, uint32_t first, uint32_t end, int64_t sample, int64_t reachStart,
                           int64_t pendingAt, int64_t blockStart, void* readContext, ReadValueFunction readValue,
                           float& value)
{
    const ParameterPacket* changes = host.paramsIn.packets;
    int64_t prev = -1;
    int64_t next = -1;
    for (uint32_t i = first; i < end; ++i)
    {
        const int64_t o = changes[i].sampleOffset;
        if (o == sample)
            prev = i; // the last change exactly at the sample wins
        else if (o < sample)
            prev = i;
        else if (next < 0)
            next = i;
    }
    if (prev >= 0 && changes[prev].sampleOffset == sample)
    {
        value = changes[prev].value;
        return true;
    }
    if (next < 0)
    {
        // All changes lie before the sample: only a change inside the piece's reach still counts.
        if (prev >= 0 && (reachStart < 0 || changes[prev].sampleOffset > reachStart))
        {
            value = changes[prev].value;
            return true;
        }
        return false;
    }

    // The anchor before the sample: a change, else the pending value (recorded at the last sample
    // of the previous piece), a value sent in this engine block, or the engine's current value
    // (taken as the value at the sample before the piece).
    const int32_t id = changes[next].id;
    double anchorAt = -1.0;
    float anchorValue = 0.0f;
    if (prev >= 0)
    {
        anchorAt = static_cast<double>(changes[prev].sampleOffset);
        anchorValue = changes[prev].value;
    }
    else if (const PendingValue* pending = FindPending(id))
    {
        anchorAt = static_cast<double>(pendingAt);
        anchorValue = pending->mValue;
    }
    else
    {
        bool sent = false;
        for (uint32_t i = 0; i < mBlock.paramsIn.count; ++i)
            if (mBlock.paramsIn.packets[i].id == id)
            {
                anchorValue = mBlock.paramsIn.packets[i].value;
                anchorAt = static_cast<double>(blockStart + mBlock.paramsIn.packets[i].sampleOffset);
                sent = true;
            }
        if (!sent)
        {
            anchorValue = readValue != nullptr ? readValue(readContext, static_cast<uint32_t>(id)) : 0.0f;
            anchorAt = static_cast<double>(pendingAt);
            if (mPendingCount < kMaxPending)
                mPending[mPendingCount++] = { id, -1, anchorValue, mBlockCounter - 1 };
        }
        anchorAt = std::min(anchorAt, static_cast<double>(sample) - 1.0);
    }
    const double nextAt = static_cast<double>(changes[next].sampleOffset);
    const double t = (static_cast<double>(sample) - anchorAt) / (nextAt - anchorAt);
    value = static_cast<float>(anchorValue + (changes[next].value - anchorValue) * t);
    return true;
}

void Rebufferizer::CollectParams(const ProcessData& host, uint32_t from, uint32_t length, uint32_t at,
                                 void* readContext, ReadValueFunction readValue)
{
    const ParameterPacket* changes = host.paramsIn.packets;
    uint32_t i = 0;
    while (i < host.paramsIn.count)
    {
        uint32_t end = i + 1;
        while (end < host.paramsIn.count && changes[end].id == changes[i].id)
            ++end;

        bool allAtZero = true;
        for (uint32_t k = i; k < end; ++k)
            allAtZero = allAtZero && changes[k].sampleOffset == 0;

        if (allAtZero && from < length)
        {
            for (uint32_t k = i; k < end && mBlock.paramsIn.count < kMaxParameterChanges; ++k)
                mBlock.paramsIn.packets[mBlock.paramsIn.count++] = { changes[k].id, static_cast<int32_t>(at), changes[k].value };
        }
        else
        {
            float value = 0.0f;
            if (ValueAt(host, i, end, from, static_cast<int64_t>(from) - length, static_cast<int64_t>(from) - 1,
                        static_cast<int64_t>(from) - at, readContext, readValue, value) &&
                mBlock.paramsIn.count < kMaxParameterChanges)
                mBlock.paramsIn.packets[mBlock.paramsIn.count++] = { changes[i].id, static_cast<int32_t>(at), value };
        }
        i = end;
    }
}

void Rebufferizer::PendingStep(const ProcessData& host)
{
    const uint32_t B = mBlockSize;
    const uint32_t F = mHostFrames;
    if (F < B)
        ++mBlockCounter; // short host blocks advance once per piece
    if (mPendingCount > 0 && mPending[0].mOffset == -1 && mBlockCounter != mConsumedMark + 1)
    {
        for (uint32_t i = 0; i < mPendingCount && mBlock.paramsIn.count < kMaxParameterChanges; ++i)
        {
            const PendingValue& entry = mPending[i];
            if (entry.mStamp > mConsumedMark && !HostHasChangesFor(host, entry.mId))
                mBlock.paramsIn.packets[mBlock.paramsIn.count++] = { entry.mId, std::max(0, entry.mOffset), entry.mValue };
        }
        mConsumedMark = mBlockCounter - 1;
    }
    else if (mBlocksRun == 0)
    {
        const int32_t lag = F < B && F > 0 ? static_cast<int32_t>(B / F) + 1 : 2;
        if (mConsumedMark < mBlockCounter - lag)
            mConsumedMark = mBlockCounter - lag;
    }
}

void Rebufferizer::RecordPending(const ProcessData& host, int64_t sample, int64_t pieceStart, void* readContext,
                                 ReadValueFunction readValue)
{
    const ParameterPacket* changes = host.paramsIn.packets;
    uint32_t i = 0;
    while (i < host.paramsIn.count)
    {
        uint32_t end = i + 1;
        while (end < host.paramsIn.count && changes[end].id == changes[i].id)
            ++end;
        float value = 0.0f;
        if (sample >= 0 && ValueAt(host, i, end, sample, -1, pieceStart - 1, sample + 1 - mFill, readContext,
                                   readValue, value))
        {
            if (PendingValue* entry = FindPending(changes[i].id))
                entry->mValue = value;
            else if (mPendingCount < kMaxPending)
                mPending[mPendingCount++] = { changes[i].id, -1, value, mBlockCounter - 1 };
        }
        i = end;
    }
    const int32_t offset = static_cast<int32_t>(mFill) - 1;
    for (uint32_t k = 0; k < mPendingCount; ++k)
        mPending[k].mOffset = offset;
}

} // namespace Halvorn::WrapperLib
