#pragma once

#include <string>

namespace Halvorn::Testing
{

/** Points HOME and XDG_DATA_HOME at a fresh temporary folder (once per process). */
void IsolateUserFolders();

/** Removes the folder made by IsolateUserFolders. */
void RemoveIsolatedUserFolders();

/** The isolated home folder (no trailing '/'). */
const std::string& IsolatedHome();

/** A fresh, empty folder under the isolated home (no trailing '/'). */
std::string MakeTempFolder(const std::string& prefix = "tmp");

/** Writes `content` to `path`, creating nothing else. */
void WriteTextFile(const std::string& path, const std::string& content);

/** The whole content of `path`, or empty. */
std::string ReadTextFile(const std::string& path);

} // namespace Halvorn::Testing
