#pragma once

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <cstdint>
#include <vector>

namespace Halvorn::WrapperLib::Vst2
{

/**
 * The input parameter changes of one process block, in storage reserved once (Reserve) so that
 * the audio thread fills and reads them without allocating: a fixed number of queues of a fixed
 * number of points each. A full queue keeps its last point and takes the newest value there; when
 * every queue is in use a change of another parameter is refused.
 *
 * The objects are owned here and not reference-counted (addRef/release do nothing). Reserve on a
 * non-audio thread while no block runs; everything else on the audio thread.
 */
class ParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    ParameterChanges() = default;
    ParameterChanges(const ParameterChanges&) = delete;
    ParameterChanges& operator=(const ParameterChanges&) = delete;

    /** Reserves `queues` queues of `points` points; drops every change. Not the audio thread. */
    void Reserve(int32_t queues, int32_t points);
    /** Drops every change (storage kept). Audio thread. */
    void Clear();
    /**
     * Adds one change (value at `sampleOffset`) of parameter `id`, points kept in offset order.
     * False when no queue is left for a new parameter. Audio thread.
     */
    bool Add(Steinberg::Vst::ParamID id, int32_t sampleOffset, double value);
    /**
     * Offsets the processor will see are kept below `limit` (a block longer than the processor's
     * largest is processed in pieces; the changes go with the first). 0: no limit. Audio thread.
     */
    void SetOffsetLimit(int32_t limit) { mOffsetLimit = limit; }

    // IParameterChanges
    Steinberg::int32 PLUGIN_API getParameterCount() override { return mUsed; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    class Queue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        void Reset(Steinberg::Vst::ParamID id);
        void Reserve(int32_t points) { mPoints.assign(static_cast<size_t>(points), {}); }
        void SetOwner(const ParameterChanges* owner) { mOwner = owner; }

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return mCount; }
        Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                               Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                               Steinberg::int32& index) override;

        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

    private:
        struct Point
        {
            int32_t offset = 0;
            double value = 0.0;
        };
        const ParameterChanges* mOwner = nullptr;
        Steinberg::Vst::ParamID mId = 0;
        int32_t mCount = 0;
        std::vector<Point> mPoints;
    };

    Queue* Find(Steinberg::Vst::ParamID id, int32_t& index);

    std::vector<Queue> mQueues;
    int32_t mUsed = 0;
    int32_t mOffsetLimit = 0;
};

} // namespace Halvorn::WrapperLib::Vst2
