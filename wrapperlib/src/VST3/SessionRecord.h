#pragma once

#include "PluginHostType.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Halvorn::WrapperLib
{

/**
 * The session record: what the session statistics say about the running plug-in (product and
 * version, wrapper and host, the chosen MIDI controller), built once at the end of initialize.
 * Stateless functions; any thread.
 */
class SessionRecord
{
public:
    /** The record's revision, written under "rev". */
    static constexpr int kRevision = 2;

    /** The product's version text (four numbers separated by points), as the factory gives it. */
    static std::string GetProductVersion();

    /**
     * The host text: the display name of `hostKind`, or for an unknown host (kind 0) the file
     * name of `hostExecutablePath` (the text after its last "/").
     */
    static std::string GetHostText(PluginHostType hostKind, const std::string& hostExecutablePath);

    /**
     * {"session_data": {"AppName", "Version_Id", "wrapper", "host", "controller", "rev"}}.
     * `wrapper` is the host application's name (empty when it gave none).
     */
    static nlohmann::json Build(const std::string& appName, const std::string& version, const std::string& wrapper,
                                const std::string& host, const std::string& controller);
};

} // namespace Halvorn::WrapperLib
