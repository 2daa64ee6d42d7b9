#pragma once

#include "NksInterfaces.h"

#include <atomic>
#include <cstdint>

namespace Halvorn::WrapperLib
{

/**
 * What the NKS notifier needs of a VST2 wrapper that wraps its controller: the effect's editor
 * flag and the host callback. The VST2 wrapper implements it; it outlives its link (it clears the
 * link before it goes). Calls arrive on the thread that sends or asks.
 */
class IVst2HostLink
{
public:
    virtual ~IVst2HostLink() = default;

    /** Whether the wrapped effect currently has an editor (its has-editor flag). */
    virtual bool EffectHasEditor() const = 0;
    /** The host's answer to a capability query (its can-do opcode); 0 without a host callback. */
    virtual intptr_t HostCanDo(const char* text) = 0;
    /** Calls the host callback with the effect record and these arguments; 0 without a callback. */
    virtual intptr_t CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) = 0;
};

/**
 * The controller's side of the NKS vendor messages: sends key colours and states to an NKS host
 * (through the host's VST3 interface or, under VST2, the host callback) and answers the host's
 * vendor requests ("NI" queries, "ni" sets, "Ni" descriptions). Held by value in the controller.
 *
 * No lock: its connections are made while the wrapper starts and during the controller's first
 * initialisation, before the host sends requests.
 */
class NKSHostNotifier
{
public:
    /** Upper 16 bits of a vendor index: the direction and family of a message. */
    static constexpr uint32_t kFamilyNotice = 0x4B49;   // "KI": plug-in to host
    static constexpr uint32_t kFamilyQuery = 0x4E49;    // "NI": host queries a value
    static constexpr uint32_t kFamilySet = 0x6E69;      // "ni": host sets or tells a value
    static constexpr uint32_t kFamilyDescribe = 0x4E69; // "Ni": host asks size and settability
    /** The VST2 host opcode of vendor-specific calls. */
    static constexpr int32_t kVst2VendorSpecificOpcode = 35;
    /** Bytes of an "Ni" description: a 64-bit size followed by an 8-bit settable flag, unpadded. */
    static constexpr int64_t kDescriptionRecordSize = 9;

    NKSHostNotifier() = default;
    virtual ~NKSHostNotifier() = default;
    NKSHostNotifier(const NKSHostNotifier&) = delete;
    NKSHostNotifier& operator=(const NKSHostNotifier&) = delete;

    /** Code 20 with [key, colour]. Message thread. */
    virtual bool NotifyKeyColour(uint8_t key, uint8_t colour);
    /** Code 19 with [key, state]. Message thread or parameter-change handling. */
    virtual bool NotifyKeyState(uint8_t key, uint8_t state);
    /** Code 22 with [value]. */
    virtual bool NotifyCode22(uint8_t value);
    /** Sends one "KI" message; true when the host accepted it. Nothing is queued or retried. */
    virtual bool SendVendorMessage(uint16_t code, void* data, int64_t size);

    /**
     * Answers one host request (index, size, data): 1 when recognised and handled, else 0. Answers
     * are written to `data` only when `size` holds all of them (4, 1 or 8 bytes, 9 for a
     * description); a shorter buffer is left untouched and answered 0. Host's thread.
     */
    int32_t HandleVendorRequest(int32_t index, int64_t size, void* data);
    /** The "ni" requests: view mode (13) and host version (32). Host's thread. */
    bool HandleVendorSet(int32_t code, void* data, int64_t size);

    /** Whether the host is an NKS host (VST3 interface, or VST2 editor with the vendor callbacks). */
    bool IsNksHost();

    /** The VST2 link (null clears it). VST2 wrapper's start and end. */
    void SetVst2Link(IVst2HostLink* link) { mVst2Link = link; }
    IVst2HostLink* GetVst2Link() const { return mVst2Link; }
    /** The host's VST3 NKS interface (not owned: the controller holds the reference), null clears. */
    void SetVst3Host(nks::INKSHost* host) { mVst3Host = host; }
    nks::INKSHost* GetVst3Host() const { return mVst3Host; }

    /** Whether the host set the view mode since the last TakeViewModeChanged. Any thread. */
    bool IsViewModeChanged() const { return mViewModeChanged.load(); }
    /** Answers IsViewModeChanged and lowers the flag. Message thread (editor's root component). */
    bool TakeViewModeChanged() { return mViewModeChanged.exchange(false); }

private:
    /** Whether the VST2 link has an editor and its host answers the vendor-callback can-do above 0. */
    bool HasVst2VendorCallbacks();

    IVst2HostLink* mVst2Link = nullptr;
    std::atomic<bool> mViewModeChanged { false };
    nks::INKSHost* mVst3Host = nullptr;
};

} // namespace Halvorn::WrapperLib
