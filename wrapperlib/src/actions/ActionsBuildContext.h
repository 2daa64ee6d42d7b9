#pragma once

#include "Utils/BasicShared.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Halvorn::WrapperLib
{

/**
 * The build context of one actions file: its constants (BasicShared), the slot being built, the
 * resources folder, the file's syntax version and the parameter-id function that factories may
 * call while the file is built. Lives only for one CreateAndAddAllParamActions call; factories that
 * need a name lookup later keep the controller's GetFunParamNameToId function instead.
 *
 * The newer-syntax flag is BasicShared::mBracketSyntax: set when "syntax_version" is 2 or more,
 * string constants are then referenced as "${name}". The build thread only.
 */
class ActionsBuildContext : public BasicShared
{
public:
    /**
     * (text, name, flag) -> slot * 1,000,000 + the name's descriptor id in the instrument the slot
     * held when the file was read, or 0xFFFFFFFF. The text and the flag are not used.
     */
    using ParamIdFunction = std::function<uint32_t(const std::string& text, const std::string& name, bool& flag)>;

    /** Actions declare no connectors. */
    JuceHalvornLib::DeclarativeUI::Signals* FindConnectorSource(const std::string& name) override;
    /** Actions declare no connectors. */
    JuceHalvornLib::DeclarativeUI::Slots* FindConnectorDestination(const std::string& name) override;

    /** Whether the file declared "syntax_version" 2 or more. */
    bool IsNewerSyntax() const { return mBracketSyntax; }

    /** The processor slot whose actions are built. */
    uint32_t mSlotNumber = 0;
    /** The resources folder of the bundle. */
    std::string mResourcesFolder;
    /** The "syntax_version" of the file (1 when absent). */
    int32_t mSyntaxVersion = 1;
    /** See ParamIdFunction; empty outside a build. */
    ParamIdFunction mParamIdFunction;
};

} // namespace Halvorn::WrapperLib
