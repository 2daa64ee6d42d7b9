// The parameter side of Rebufferizer: sampling the host's automation at each piece, the pending
// values that carry a parameter's last value across host blocks, and their id index. Slot thread,
// no allocation.

#include "HalvornProcessor/Rebufferizer.h"

#include <algorithm>

namespace Halvorn::WrapperLib
{

RebufferizerIdIndex::Entry& Rebufferizer::IdEntry(int32_t id)
{
    if (RebufferizerIdIndex::Entry* entry = mIdIndex.Find(id))
        return *entry;
    if (mIdIndex.IsCrowded())
        RebuildIdIndex();
    return mIdIndex.Slot(id);
}

void Rebufferizer::RebuildIdIndex()
{
    mIdIndex.Clear();
    for (uint32_t i = 0; i < mPendingCount; ++i)
        mIdIndex.Slot(mPending[i].mId).mPending = static_cast<uint16_t>(i);
    for (uint32_t i = 0; i < mBlock.paramsIn.count; ++i)
        mIdIndex.Slot(mBlock.paramsIn.packets[i].id).mSent = static_cast<uint16_t>(i);
}

Rebufferizer::PendingValue* Rebufferizer::FindPending(int32_t id)
{
    const RebufferizerIdIndex::Entry* entry = mIdIndex.Find(id);
    if (entry == nullptr || entry->mPending == RebufferizerIdIndex::kNone)
        return nullptr;
    return &mPending[entry->mPending];
}

void Rebufferizer::AddPending(int32_t id, float value)
{
    if (mPendingCount >= kMaxPending)
        return;
    IdEntry(id).mPending = static_cast<uint16_t>(mPendingCount);
    // Only parameters of the current host block are added, so the entry is automated in this call.
    mPending[mPendingCount++] = { id, -1, value, mBlockCounter - 1, mCallNumber };
}

void Rebufferizer::DropConsumedPending()
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < mPendingCount; ++i)
    {
        const PendingValue entry = mPending[i];
        RebufferizerIdIndex::Entry* indexed = mIdIndex.Find(entry.mId);
        if (entry.mStamp > mConsumedMark)
        {
            if (indexed != nullptr)
                indexed->mPending = static_cast<uint16_t>(kept);
            mPending[kept++] = entry;
        }
        else if (indexed != nullptr)
        {
            indexed->mPending = RebufferizerIdIndex::kNone;
        }
    }
    mPendingCount = kept;
}

void Rebufferizer::AppendBlockChange(int32_t id, int32_t offset, float value)
{
    Processor::ParameterPacketList& list = mBlock.paramsIn;
    if (list.count >= kMaxParameterChanges)
        return;
    IdEntry(id).mSent = static_cast<uint16_t>(list.count);
    list.packets[list.count++] = { id, offset, value };
}

void Rebufferizer::EmptyBlockChanges()
{
    Processor::ParameterPacketList& list = mBlock.paramsIn;
    for (uint32_t i = 0; i < list.count; ++i)
        if (RebufferizerIdIndex::Entry* indexed = mIdIndex.Find(list.packets[i].id))
            indexed->mSent = RebufferizerIdIndex::kNone;
    list.count = 0;
}

void Rebufferizer::MarkHostParameters(const ProcessData& host)
{
    if (mPendingCount == 0)
        return;
    const ParameterPacket* changes = host.paramsIn.packets;
    for (uint32_t i = 0; i < host.paramsIn.count; ++i)
    {
        if (i > 0 && changes[i].id == changes[i - 1].id)
            continue;
        if (PendingValue* pending = FindPending(changes[i].id))
            pending->mHostCall = mCallNumber;
    }
}

// The automation of one parameter within a host block is the polyline through its changes. Before
// its first change the curve starts from an anchor one host sample before the piece being sampled:
// the pending value (the parameter's value at the last sample before the piece, which for the
// first piece is the previous host block's last sample), else the value already sent in this
// engine block (at the host sample where it was sent, which may lie in an earlier host block),
// else the engine's current value. The anchor is never shifted by the fill: positions here are
// host samples, and the fill only says where the piece lands in the engine block. This holds for
// host blocks shorter than the engine block too, where one engine block collects a change from
// every piece and so from several host blocks. After the last change the value is held.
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
        if (o <= sample)
            prev = i; // the last change at or before the sample wins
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

    const int32_t id = changes[next].id;
    double anchorAt = -1.0;
    float anchorValue = 0.0f;
    if (prev >= 0)
    {
        anchorAt = static_cast<double>(changes[prev].sampleOffset);
        anchorValue = changes[prev].value;
    }
    else
    {
        const RebufferizerIdIndex::Entry* indexed = mIdIndex.Find(id);
        if (indexed != nullptr && indexed->mPending != RebufferizerIdIndex::kNone)
        {
            anchorAt = static_cast<double>(pendingAt);
            anchorValue = mPending[indexed->mPending].mValue;
        }
        else if (indexed != nullptr && indexed->mSent != RebufferizerIdIndex::kNone)
        {
            const ParameterPacket& sent = mBlock.paramsIn.packets[indexed->mSent];
            anchorValue = sent.value;
            anchorAt = static_cast<double>(blockStart + sent.sampleOffset);
        }
        else
        {
            anchorValue = readValue != nullptr ? readValue(readContext, static_cast<uint32_t>(id)) : 0.0f;
            anchorAt = static_cast<double>(pendingAt);
            AddPending(id, anchorValue);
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
            for (uint32_t k = i; k < end; ++k)
                AppendBlockChange(changes[k].id, static_cast<int32_t>(at), changes[k].value);
        }
        else
        {
            float value = 0.0f;
            if (ValueAt(host, i, end, from, static_cast<int64_t>(from) - length, static_cast<int64_t>(from) - 1,
                        static_cast<int64_t>(from) - at, readContext, readValue, value))
                AppendBlockChange(changes[i].id, static_cast<int32_t>(at), value);
        }
        i = end;
    }
}

void Rebufferizer::PendingStep()
{
    const uint32_t B = mBlockSize;
    const uint32_t F = mHostFrames;
    if (F < B)
        ++mBlockCounter; // short host blocks advance once per piece
    if (mPendingCount > 0 && mPending[0].mOffset == -1 && mBlockCounter != mConsumedMark + 1)
    {
        for (uint32_t i = 0; i < mPendingCount; ++i)
        {
            const PendingValue& entry = mPending[i];
            if (entry.mStamp > mConsumedMark && entry.mHostCall != mCallNumber)
                AppendBlockChange(entry.mId, std::max(0, entry.mOffset), entry.mValue);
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
        if (sample >= 0 &&
            ValueAt(host, i, end, sample, -1, pieceStart - 1, sample + 1 - mFill, readContext, readValue, value))
        {
            if (PendingValue* entry = FindPending(changes[i].id))
                entry->mValue = value;
            else
                AddPending(changes[i].id, value);
        }
        i = end;
    }
    const int32_t offset = static_cast<int32_t>(mFill) - 1;
    for (uint32_t k = 0; k < mPendingCount; ++k)
        mPending[k].mOffset = offset;
}

} // namespace Halvorn::WrapperLib
