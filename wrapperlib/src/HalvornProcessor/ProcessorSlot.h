#pragma once

#include "HalvornProcessor/PlugInHandler.h"

#include <cstdint>
#include <memory>

namespace Halvorn::WrapperLib
{

/**
 * One engine instance and what the plug-ins manager last applied to it: the handler (null = empty),
 * the processor descriptor it was created for, whether its parameters still need binding, and the
 * sample rate and host block size its set-up used. Moving a record moves the handler and leaves the
 * source empty.
 *
 * Threads: changed by the plug-ins manager on the message thread or the preset loader (cache jobs on
 * their own records); the audio thread reads the handler of primary and transition records only
 * under the manager's slot flags.
 */
struct ProcessorSlot
{
    std::unique_ptr<PlugInHandler> handler;
    int32_t processorId = -1;
    bool needsBinding = true;
    float sampleRate = 0.0f;
    uint32_t hostBlockSize = 0;
    bool hostBlockSizeKnown = false;

    ProcessorSlot() = default;
    ProcessorSlot(const ProcessorSlot&) = delete;
    ProcessorSlot& operator=(const ProcessorSlot&) = delete;

    ProcessorSlot(ProcessorSlot&& other) noexcept { *this = std::move(other); }

    ProcessorSlot& operator=(ProcessorSlot&& other) noexcept
    {
        if (this != &other)
        {
            handler = std::move(other.handler);
            processorId = other.processorId;
            needsBinding = other.needsBinding;
            sampleRate = other.sampleRate;
            hostBlockSize = other.hostBlockSize;
            hostBlockSizeKnown = other.hostBlockSizeKnown;
            other.ResetState();
        }
        return *this;
    }

    /** Whether the record holds an engine instance. */
    bool HasInstance() const { return handler != nullptr; }

    /** Destroys the instance (on the calling thread) and resets every field. */
    void Reset()
    {
        handler.reset();
        ResetState();
    }

    /** Swaps two records whole (instances and set-up state). */
    friend void swap(ProcessorSlot& a, ProcessorSlot& b) noexcept
    {
        ProcessorSlot tmp(std::move(a));
        a = std::move(b);
        b = std::move(tmp);
    }

private:
    void ResetState()
    {
        processorId = -1;
        needsBinding = true;
        sampleRate = 0.0f;
        hostBlockSize = 0;
        hostBlockSizeKnown = false;
    }
};

} // namespace Halvorn::WrapperLib
