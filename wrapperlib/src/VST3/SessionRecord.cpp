#include "SessionRecord.h"

#include "PathUtils.h"

#ifndef FENMAR_PRODUCT_VERSION
#error "FENMAR_PRODUCT_VERSION must name the product version (four numbers separated by points)"
#endif

namespace Halvorn::WrapperLib
{

std::string SessionRecord::GetProductVersion()
{
    return FENMAR_PRODUCT_VERSION;
}

std::string SessionRecord::GetHostText(PluginHostType hostKind, const std::string& hostExecutablePath)
{
    if (static_cast<int32_t>(hostKind) == 0)
        return GetLastPathComponent(hostExecutablePath);
    return std::string(GetPluginHostTypeName(hostKind));
}

nlohmann::json SessionRecord::Build(const std::string& appName, const std::string& version,
                                    const std::string& wrapper, const std::string& host,
                                    const std::string& controller)
{
    nlohmann::json data = nlohmann::json::object();
    data["AppName"] = appName;
    data["Version_Id"] = version;
    data["wrapper"] = wrapper;
    data["host"] = host;
    data["controller"] = controller;
    data["rev"] = kRevision;
    nlohmann::json record = nlohmann::json::object();
    record["session_data"] = std::move(data);
    return record;
}

} // namespace Halvorn::WrapperLib
