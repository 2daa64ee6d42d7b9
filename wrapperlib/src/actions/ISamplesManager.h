#pragma once

#include "actions/IParamAction.h"

#include <cstdint>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * What the action dispatch asks of a slot's samples manager (the action that keeps the slot's sample
 * folders and files): its instrument and the registration of the sound store's samples folder.
 * Message thread.
 */
class ISamplesManager : public IParamAction
{
public:
    /** The catalogue index of the instrument whose samples it manages. */
    virtual uint32_t GetInstrumentIndex() const = 0;

    /**
     * Uses `folder` as the sound store's samples folder: added as a new user folder the first time,
     * replacing the folder added before afterwards.
     */
    virtual void UseStoreSamplesFolder(const std::string& folder) = 0;
};

} // namespace Halvorn::WrapperLib
