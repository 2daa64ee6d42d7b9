#pragma once

#include "actions/IParamAction.h"
#include "actions/IPolyLimiter.h"
#include "actions/ISamplesManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Halvorn::WrapperLib
{

class ActionDispatchTable;

/**
 * Placeholders for the parameter action classes until they exist: every known action element makes
 * an object that remembers its element name and does nothing else, so that actions files build and
 * the dispatch and its storage rules work. The action classes replace these registrations with
 * their own Create functions. Message thread.
 */
class StubParamAction : public IParamAction
{
public:
    explicit StubParamAction(std::string kind) : mKind(std::move(kind)) {}
    /** Ignores every notification. */
    void ParamChangedNotification(uint32_t, const ParamValue&, int) override {}
    /** The element name it was made from. */
    const std::string& GetKind() const { return mKind; }

private:
    std::string mKind;
};

/** A samples manager that only records the store folders it is given. */
class StubSamplesManager : public ISamplesManager
{
public:
    explicit StubSamplesManager(uint32_t instrumentIndex) : mInstrumentIndex(instrumentIndex) {}
    void ParamChangedNotification(uint32_t, const ParamValue&, int) override {}
    uint32_t GetInstrumentIndex() const override { return mInstrumentIndex; }
    /** Adds the folder the first time, replaces it afterwards. */
    void UseStoreSamplesFolder(const std::string& folder) override;

    /** The user folders: at most the one store folder here. */
    std::vector<std::string> mFolders;

private:
    uint32_t mInstrumentIndex;
    int mStoreFolderIndex = -1;
};

/** A polyphony limiter that only knows its slot: the element's "slot_id", else the slot being built. */
class StubPolyLimiter : public IPolyLimiter
{
public:
    explicit StubPolyLimiter(uint32_t slot) : mSlot(slot) {}
    void ParamChangedNotification(uint32_t, const ParamValue&, int) override {}
    uint32_t GetLimitedSlot() const override { return mSlot; }

private:
    uint32_t mSlot;
};

/**
 * Registers a stub creator for every action element name with the storage the element's action
 * gets: param_info_modifier, param_reseter, param_reseter_onload, local_preset_reseter,
 * modmatrixmanager, xml_data_loader, proxy_param, param_forcer, param_splitter,
 * customablepresetparam and discrete_param_swapper in the action list; param_linked in the
 * linked-action list; preset_parameters_lock in the lock list; samplesmanager, poly_limiter and
 * engine_cache in their places.
 */
void RegisterStubActionCreators(ActionDispatchTable& table);

} // namespace Halvorn::WrapperLib
