#include "StandaloneHostNotifier.h"

namespace Halvorn::JuceHalvornLib
{

StandaloneHostNotifier::StandaloneHostNotifier()
{
    mCache.max_load_factor(1.0f);
}

void StandaloneHostNotifier::Notify(uint32_t kind, const void* payload, size_t length)
{
    if (mListener != nullptr)
    {
        mListener->OnStandaloneNotification(kind, payload, length);
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(payload);
    std::vector<uint8_t>& entry = mCache[kind];
    if (bytes == nullptr || length == 0)
        entry.clear();
    else
        entry.assign(bytes, bytes + length);
}

void StandaloneHostNotifier::NotifyKeptText(uint32_t kind, const std::string& text)
{
    if (text.empty())
        Notify(kind, nullptr, 0);
    else
        Notify(kind, text.c_str(), text.size() + 1);
}

void StandaloneHostNotifier::NotifyUnkeptText(uint32_t kind, const std::string& text)
{
    if (text.empty())
    {
        Notify(kind, nullptr, 0);
        return;
    }
    // The application reads these texts up to their zero; a text sent before it listens is stale.
    if (mListener != nullptr)
        mListener->OnStandaloneNotification(kind, text.c_str(), text.size() + 1);
}

void StandaloneHostNotifier::NotifyOpenAudioSettings()
{
    Notify(kNotifyOpenAudioSettings, nullptr, 0);
}

void StandaloneHostNotifier::NotifySelectedMidiInput(const std::string& name)
{
    NotifyUnkeptText(kNotifySelectedMidiInput, name);
}

void StandaloneHostNotifier::NotifySelectedMidiOutput(const std::string& name)
{
    NotifyUnkeptText(kNotifySelectedMidiOutput, name);
}

void StandaloneHostNotifier::NotifyMidiPortFlag(uint8_t flag)
{
    Notify(kNotifyMidiPortFlag, &flag, 1);
}

void StandaloneHostNotifier::NotifyAvailableMidiInput(const std::string& name)
{
    NotifyKeptText(kNotifyAvailableMidiInput, name);
}

void StandaloneHostNotifier::NotifyAvailableMidiOutput(const std::string& name)
{
    NotifyKeptText(kNotifyAvailableMidiOutput, name);
}

void StandaloneHostNotifier::NotifyEvent7()
{
    Notify(kNotifyEvent7, nullptr, 0);
}

void StandaloneHostNotifier::NotifyMidiDisabledFlags(uint8_t inputDisabled, uint8_t outputDisabled)
{
    const uint8_t flags[2] = { inputDisabled, outputDisabled };
    Notify(kNotifyMidiDisabledFlags, flags, sizeof(flags));
}

void StandaloneHostNotifier::NotifyPointerWithValue(void* pointer, int64_t value)
{
    // A pointer means nothing to a listener that attaches later.
    if (mListener == nullptr)
        return;
    const StandalonePointerWithValue payload { pointer, value };
    mListener->OnStandaloneNotification(kNotifyPointerWithValue, &payload, sizeof(payload));
}

void StandaloneHostNotifier::NotifyFloatValue(float value)
{
    Notify(kNotifyFloatValue, &value, sizeof(value));
}

void StandaloneHostNotifier::NotifyIntValue(int32_t value)
{
    Notify(kNotifyIntValue, &value, sizeof(value));
}

void StandaloneHostNotifier::NotifyByteFlag12(uint8_t value)
{
    Notify(kNotifyByteFlag12, &value, 1);
}

void StandaloneHostNotifier::NotifyPointer(void* pointer)
{
    if (mListener == nullptr)
        return;
    mListener->OnStandaloneNotification(kNotifyPointer, &pointer, sizeof(pointer));
}

void StandaloneHostNotifier::NotifyByteFlag14(uint8_t value)
{
    Notify(kNotifyByteFlag14, &value, 1);
}

void StandaloneHostNotifier::NotifyRecords(size_t count, const StandaloneRecord* first)
{
    if (mListener != nullptr)
    {
        const StandaloneRecordList payload { count, first };
        mListener->OnStandaloneNotification(kNotifyRecords, &payload, count);
        return;
    }
    if (first == nullptr)
        count = 0;
    mPendingRecords.assign(first, first + count);
}

void StandaloneHostNotifier::NotifyIntegerList(size_t count, const int32_t* first)
{
    if (mListener != nullptr)
    {
        const StandaloneIntegerList payload { count, first };
        mListener->OnStandaloneNotification(kNotifyIntegerList, &payload, count);
        return;
    }
    if (first == nullptr)
        count = 0;
    mPendingIntegers.assign(first, first + count);
}

void StandaloneHostNotifier::AttachListener(IStandaloneHostNotificationListener* listener)
{
    mListener = listener;
    if (listener == nullptr)
        return;

    // Take the kept data first: a listener that sends from inside its callback must not see it twice.
    auto cache = std::move(mCache);
    mCache.clear();
    mCache.max_load_factor(1.0f);
    for (const auto& [kind, payload] : cache)
        listener->OnStandaloneNotification(kind, payload.empty() ? nullptr : payload.data(), payload.size());

    if (!mPendingRecords.empty())
    {
        const auto records = std::move(mPendingRecords);
        mPendingRecords.clear();
        const StandaloneRecordList list { records.size(), records.data() };
        listener->OnStandaloneNotification(kNotifyRecords, &list, records.size());
    }
}

void StandaloneHostNotifier::DetachListener()
{
    mListener = nullptr;
}

} // namespace Halvorn::JuceHalvornLib
