#include "BaseController.h"

#include "HalvornProcessor/PlugInsManager.h"
#include "HalvornProcessor/PlugInsMixer.h"
#include "HalvornProcessor/ProcessDataManager.h"
#include "Log.h"
#include "LogMacros.h"
#include "ModuleState.h"
#include "Params/ParamListenerRegistry.h"
#include "PathUtils.h"
#include "Resources.h"

namespace Halvorn::WrapperLib
{

BaseController::BaseController()
    : mPerformanceRecorder(std::make_unique<PerformanceRecorder>()),
      mParamListenerTables(std::make_unique<ParamListenerRegistry>())
{
    mLoggerRegistration.emplace(mPerformanceRecorder.get());
    CLog::GetInstance()->LogIfEnabled("init", CLog::kInfo, SourceFileBaseName(__FILE__), ":", __LINE__,
                                      " BaseController ", static_cast<const void*>(this));
    if (mLoggerRegistration->IsFirst())
        mLoggerRegistration->PostBootTiming();
    InitDescriptionFiles(ExecutableNameFromPath(ModuleState::GetModulePath()));
    // The installed bundle is read-only on Linux: the file lives in the product's data folder.
    mAccessibilityStatePath = Resources::GetInstance()->GetProductDataFolder() + "AccessibilityState.txt";
}

BaseController::~BaseController()
{
    CLog::GetInstance()->LogIfEnabled("exit", CLog::kInfo, SourceFileBaseName(__FILE__), ":", __LINE__,
                                      " ~BaseController ", static_cast<const void*>(this), " FirstCtorLastDtor::Id ",
                                      ControllerLoggerRegistration::GetCount());
    // Compared with 0 so that the logged condition reads "mPlugView == 0".
    HCHECK("internal", mPlugView == 0, "PlugView should have been reset in terminate");
    // The logger is left before the members go, so a pending boot task finds nothing to record in.
    mLoggerRegistration.reset();
}

void BaseController::InitDescriptionFiles(const std::string& executableName)
{
    mExecutableName = executableName;
}

std::string BaseController::ExecutableNameFromPath(const std::string& path)
{
    return RemoveLibPrefix(GetLastPathComponent(path));
}

} // namespace Halvorn::WrapperLib
