#pragma once

#include "Params/ItemList.h"
#include "Params/ParamInterface.h"
#include "Params/ParamValue.h"

#include <cstdint>
#include <string>

namespace Halvorn::WrapperLib
{

class ParamListenerRegistry;

/**
 * The common part of the plug-in's parameter objects (VstParam, InternalParam): the current value,
 * name, units and item texts, and the notification of the listeners held for its id in the
 * controller's ParamListenerRegistry. Copyable member-wise (a copy shares the item list and the
 * registry), as the controller keeps parameters in vectors.
 *
 * Message thread only, no lock.
 */
class BaseParameter : public ParamInterface
{
public:
    /** When SetValue notifies the listeners. */
    enum NotifyMode : uint8_t
    {
        kNeverNotify = 0, ///< the change stays pending
        kAlwaysNotify = 1,
        kNotifyIfChanged = 2, ///< only when the value changed since the last notification
    };

    /**
     * @param items the descriptor's item list, not owned; null means no items
     * @param registry where the listeners are held, not owned (may be null: nothing is notified)
     */
    BaseParameter(uint32_t id, const std::string& name, bool discrete, const ItemList* items, const std::string& units,
                  float defaultNormalized, ParamListenerRegistry* registry);

    const ParamValue& GetValue() const override { return mValue; }
    const std::string& GetName() const override { return mName; }
    uint32_t GetId() const override { return mId; }
    float GetDefaultNormalizedValue() const override { return mDefaultNormalized; }
    bool IsDiscrete() const override { return mDiscrete; }
    int GetNbItems() const override { return static_cast<int>(mItems->Size()); }
    void SetName(const std::string& name) override { mName = name; }
    void SetDefaultNormalizedValue(float value) override { mDefaultNormalized = value; }
    void NotifyListeners(const ParamValue& value, int origin) override;

    /**
     * Stores a value (moved in; the argument is left as the float 0), calls OnValueSet, then notifies
     * as `mode` says. A data value, or a float that differs from the current one, makes a change
     * pending; mode 2 notifies while a change is pending, so a pending change from mode 0 is
     * notified by the next mode-2 call even if that call stores the same value again.
     */
    void SetValue(ParamValue&& value, int origin, uint8_t mode);

    /**
     * Stores a value without notifying (the preset side's direct path): moved in, a change becomes
     * pending, then OnValueSet.
     */
    void StoreValueWithoutNotifying(ParamValue&& value, int origin);

    /** The units text as given ("s-ms" and "ms-s" included). */
    const std::string& GetUnits() const { return mUnits; }
    /** The item texts (empty without items). */
    const ItemList& GetItems() const { return *mItems; }
    /** Whether a stored change has not been notified yet. */
    bool IsNotificationPending() const { return mNotificationPending; }
    ParamListenerRegistry* GetRegistry() const { return mRegistry; }

protected:
    BaseParameter(const BaseParameter&) = default;
    BaseParameter& operator=(const BaseParameter&) = default;

    /** Sets the value as the parameter's starting value (no pending change, no notification). */
    void AssignInitialValue(const ParamValue& value) { mValue = value; }

    ParamValue mValue;
    std::string mName;
    std::string mUnits;
    const ItemList* mItems;
    ParamListenerRegistry* mRegistry;
    uint32_t mId;
    float mDefaultNormalized;
    bool mDiscrete;
    bool mNotificationPending = false;
};

} // namespace Halvorn::WrapperLib
