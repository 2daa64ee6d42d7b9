#pragma once

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <array>
#include <cstdint>

namespace Halvorn::WrapperLib
{

/**
 * Presents a piece of a host block as a host block of its own, so that blocks longer than the
 * mixer's 4096-frame buffers are processed in pieces instead of being refused: audio pointers
 * advanced to the piece, only the parameter points and events that fall in the piece (offsets
 * made relative to it), output events moved back to the whole block's offsets, and the process
 * context advanced to the piece's start.
 *
 * The first piece also takes points and events before the block (negative offsets), the last one
 * those at or after its end. Parameter points keep their queue order (hosts deliver them sorted),
 * so a ramp that crosses a piece boundary continues from the last point of the earlier piece.
 * Output parameter changes are passed through with offsets relative to the piece.
 *
 * Everything is preallocated: at most kMaxBuses buses per direction with kMaxChannels channels
 * each, kMaxQueues parameter queues and kMaxEvents input events per piece; what lies beyond is
 * dropped and counted (GetDroppedCount).
 *
 * Threads: the host's audio thread only; no allocation, lock or system call.
 */
class PlugInsMixerHostSlicer
{
public:
    static constexpr int32_t kMaxBuses = 8;
    static constexpr int32_t kMaxChannels = 8;
    static constexpr int32_t kMaxQueues = 2048;
    static constexpr int32_t kMaxEvents = 4096;

    PlugInsMixerHostSlicer() = default;
    PlugInsMixerHostSlicer(const PlugInsMixerHostSlicer&) = delete;
    PlugInsMixerHostSlicer& operator=(const PlugInsMixerHostSlicer&) = delete;

    /**
     * The piece [start, start + frames) of `host`, valid until the next call. `last` marks the
     * final piece. The returned record points into this object and into `host`'s buffers.
     */
    Steinberg::Vst::ProcessData& MakePiece(Steinberg::Vst::ProcessData& host, int32_t start, int32_t frames, bool last);

    /** Buses, channels, queues or events left out since construction (they exceeded the capacities). */
    uint32_t GetDroppedCount() const { return mDropped; }

private:
    /** A host parameter queue restricted to the points of one piece. */
    class PieceQueue : public Steinberg::Vst::IParamValueQueue
    {
    public:
        void Set(Steinberg::Vst::IParamValueQueue* host, int32_t first, int32_t count, int32_t start);
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override;
        Steinberg::int32 PLUGIN_API getPointCount() override { return mCount; }
        Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                               Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue,
                                               Steinberg::int32&) override;

    private:
        Steinberg::Vst::IParamValueQueue* mHost = nullptr;
        int32_t mFirst = 0;
        int32_t mCount = 0;
        int32_t mStart = 0;
    };

    /** The host's parameter changes of one piece. */
    class PieceChanges : public Steinberg::Vst::IParameterChanges
    {
    public:
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
        Steinberg::int32 PLUGIN_API getParameterCount() override { return mCount; }
        Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
        Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID&,
                                                                      Steinberg::int32& index) override;

        std::array<PieceQueue, kMaxQueues> mQueues;
        int32_t mCount = 0;
    };

    /** The host's input events of one piece, or the host's output list seen from a piece. */
    class PieceEvents : public Steinberg::Vst::IEventList
    {
    public:
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
        Steinberg::int32 PLUGIN_API getEventCount() override { return mCount; }
        Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
        Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

        Steinberg::Vst::IEventList* mHost = nullptr;
        std::array<int32_t, kMaxEvents> mIndices {};
        int32_t mCount = 0;
        int32_t mStart = 0;
    };

    /** Copies `count` buses of `source` into `target`, their channel pointers advanced by `start`. */
    int32_t SliceBuses(const Steinberg::Vst::AudioBusBuffers* source, int32_t count,
                       std::array<Steinberg::Vst::AudioBusBuffers, kMaxBuses>& target,
                       std::array<std::array<float*, kMaxChannels>, kMaxBuses>& channels, int32_t start);
    void SliceChanges(Steinberg::Vst::IParameterChanges* host, int32_t start, int32_t end, bool first, bool last);
    void SliceEvents(Steinberg::Vst::IEventList* host, int32_t start, int32_t end, bool first, bool last);

    Steinberg::Vst::ProcessData mPiece;
    Steinberg::Vst::ProcessContext mContext {};
    std::array<Steinberg::Vst::AudioBusBuffers, kMaxBuses> mInputs {};
    std::array<Steinberg::Vst::AudioBusBuffers, kMaxBuses> mOutputs {};
    std::array<std::array<float*, kMaxChannels>, kMaxBuses> mInputChannels {};
    std::array<std::array<float*, kMaxChannels>, kMaxBuses> mOutputChannels {};
    PieceChanges mChanges;
    PieceEvents mEvents;
    PieceEvents mOutputEvents;
    uint32_t mDropped = 0;
};

} // namespace Halvorn::WrapperLib
