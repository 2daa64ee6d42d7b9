#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Halvorn::JuceHalvornLib
{

/** The notification kinds sent to the standalone application; the numbers are its protocol. */
enum StandaloneNotificationKind : uint32_t
{
    kNotifyOpenAudioSettings = 0,
    kNotifySelectedMidiInput = 1,
    kNotifySelectedMidiOutput = 2,
    kNotifyPointerWithValue = 3,
    kNotifyMidiPortFlag = 4,
    kNotifyAvailableMidiInput = 5,
    kNotifyAvailableMidiOutput = 6,
    kNotifyEvent7 = 7,
    kNotifyMidiDisabledFlags = 8,
    kNotifyFloatValue = 9,
    kNotifyIntValue = 10,
    kNotifyPointer = 11,
    kNotifyByteFlag12 = 12,
    kNotifyRecords = 13,
    kNotifyByteFlag14 = 14,
    kNotifyIntegerList = 16,
    kNotifyLowestSampleRate = 17,
    kNotifyHighestSampleRate = 18,
};

/** One record of a kind-13 notification. */
using StandaloneRecord = std::array<uint8_t, 512>;

/** The payload of a kind-13 notification: the record count and the first record. */
struct StandaloneRecordList
{
    size_t mCount;
    const StandaloneRecord* mFirst;
};

/** The payload of a kind-16 notification: the value count and the first value. */
struct StandaloneIntegerList
{
    size_t mCount;
    const int32_t* mFirst;
};

/** The payload of a kind-3 notification. */
struct StandalonePointerWithValue
{
    void* mPointer;
    int64_t mValue;
};

/**
 * What the standalone application attaches to receive notifications. `payload` is null for a
 * notification without payload; `length` has no meaning then, nor for replayed cache entries and
 * texts of kinds 1 and 2 (it is given anyway). Called on the sender's thread.
 */
class IStandaloneHostNotificationListener
{
public:
    virtual ~IStandaloneHostNotificationListener() = default;
    virtual void OnStandaloneNotification(uint32_t kind, const void* payload, size_t length) = 0;
};

/** The channel from the plug-in to the standalone application that may host it. */
class IStandaloneHostNotifier
{
public:
    virtual ~IStandaloneHostNotifier() = default;

    virtual void NotifyOpenAudioSettings() = 0;
    virtual void NotifySelectedMidiInput(const std::string& name) = 0;
    virtual void NotifySelectedMidiOutput(const std::string& name) = 0;
    virtual void NotifyMidiPortFlag(uint8_t flag) = 0;
    virtual void NotifyAvailableMidiInput(const std::string& name) = 0;
    virtual void NotifyAvailableMidiOutput(const std::string& name) = 0;
    virtual void NotifyEvent7() = 0;
    virtual void NotifyMidiDisabledFlags(uint8_t inputDisabled, uint8_t outputDisabled) = 0;
    virtual void NotifyPointerWithValue(void* pointer, int64_t value) = 0;
    virtual void NotifyFloatValue(float value) = 0;
    virtual void NotifyIntValue(int32_t value) = 0;
    virtual void NotifyByteFlag12(uint8_t value) = 0;
    virtual void NotifyPointer(void* pointer) = 0;
    virtual void NotifyByteFlag14(uint8_t value) = 0;
    virtual void NotifyRecords(size_t count, const StandaloneRecord* first) = 0;
    virtual void NotifyIntegerList(size_t count, const int32_t* first) = 0;
    virtual void AttachListener(IStandaloneHostNotificationListener* listener) = 0;
    virtual void DetachListener() = 0;
};

/**
 * Sends notifications to the standalone application's listener, or keeps them until one attaches:
 * the last payload of each kind, the last record list (kind 13) and the last integer list (kind 16).
 * Base of the controller and of the editor view. No lock: message thread, plus the host's calling
 * thread for what it triggers; the listener is attached before the host sends anything.
 */
class StandaloneHostNotifier : public IStandaloneHostNotifier
{
public:
    StandaloneHostNotifier();
    ~StandaloneHostNotifier() override = default;

    void NotifyOpenAudioSettings() override;
    void NotifySelectedMidiInput(const std::string& name) override;
    void NotifySelectedMidiOutput(const std::string& name) override;
    void NotifyMidiPortFlag(uint8_t flag) override;
    void NotifyAvailableMidiInput(const std::string& name) override;
    void NotifyAvailableMidiOutput(const std::string& name) override;
    void NotifyEvent7() override;
    void NotifyMidiDisabledFlags(uint8_t inputDisabled, uint8_t outputDisabled) override;
    /** Sent only to an attached listener; never kept. */
    void NotifyPointerWithValue(void* pointer, int64_t value) override;
    void NotifyFloatValue(float value) override;
    void NotifyIntValue(int32_t value) override;
    void NotifyByteFlag12(uint8_t value) override;
    /** Sent only to an attached listener; never kept. */
    void NotifyPointer(void* pointer) override;
    void NotifyByteFlag14(uint8_t value) override;
    /** Without a listener, replaces the kept record list. */
    void NotifyRecords(size_t count, const StandaloneRecord* first) override;
    /** Without a listener, replaces the kept integer list (which attaching does not deliver). */
    void NotifyIntegerList(size_t count, const int32_t* first) override;

    /**
     * Stores `listener` (null is allowed and changes nothing else); a real one then receives every
     * kept payload (in no fixed order of kinds, without a meaningful length) and then the kept
     * record list as one kind-13 notification; both are cleared. The integer list stays.
     * Derived classes call this first.
     */
    void AttachListener(IStandaloneHostNotificationListener* listener) override;

    /** Forgets the listener; kept payloads stay. */
    void DetachListener() override;

    /**
     * The general send: straight to the listener, or kept as the last payload of `kind` (an empty
     * one when `payload` is null or `length` is 0). Message thread.
     */
    void Notify(uint32_t kind, const void* payload, size_t length);

    /** The attached listener, or null. */
    IStandaloneHostNotificationListener* GetListener() const { return mListener; }

    /** The kept payloads by kind. */
    const std::unordered_map<uint32_t, std::vector<uint8_t>>& GetCachedNotifications() const { return mCache; }

    /** The kept record list (kind 13). */
    const std::vector<StandaloneRecord>& GetPendingRecords() const { return mPendingRecords; }

    /** The kept integer list (kind 16); the controller sends it when a listener attaches. */
    const std::vector<int32_t>& GetPendingIntegers() const { return mPendingIntegers; }

    /** Empties the kept integer list. */
    void ClearPendingIntegers() { mPendingIntegers.clear(); }

private:
    /** Text notifications whose non-empty texts are kept (kinds 5 and 6): length counts the zero. */
    void NotifyKeptText(uint32_t kind, const std::string& text);
    /** Text notifications whose non-empty texts are never kept (kinds 1 and 2). */
    void NotifyUnkeptText(uint32_t kind, const std::string& text);

    std::unordered_map<uint32_t, std::vector<uint8_t>> mCache;
    std::vector<StandaloneRecord> mPendingRecords;
    std::vector<int32_t> mPendingIntegers;
    IStandaloneHostNotificationListener* mListener = nullptr;
};

} // namespace Halvorn::JuceHalvornLib
