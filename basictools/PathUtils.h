#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace Halvorn
{

/**
 * Text operations on '/'-separated paths. They never touch the file system, return new strings
 * and are safe from any thread.
 */

/** The folder that contains `path`: trailing '/' and '\' are dropped first; empty when no '/' remains. */
std::string GetParentFolder(const std::string& path);

/** The text after the last '/' (the whole text without '/', empty when `path` ends with '/'). */
std::string GetLastPathComponent(const std::string& path);

/** `path` without the extension of its last component (a dot inside a folder name is kept). */
std::string RemoveExtension(const std::string& path);

/** The extension of the last component with its dot, or empty. */
std::string GetExtension(const std::string& path);

/** `name` without a leading "lib". */
std::string RemoveLibPrefix(const std::string& name);

/** Indices of GetStandardFolderPath. */
enum StandardFolder : int
{
    kProgramDataFolder = 0, ///< shared program data; callers append "Halvorn/..."
    kUnusedFolder1 = 1,
    kUnusedFolder2 = 2,
    kDesktopFolder = 3, ///< where log files and debug dumps without a folder go
    kDownloadsFolder = 4,
    kHomeFolder = 5,
    kRootFolder = 6,
    kDocumentsFolder = 7,
};

/**
 * One of eight standard folders, each ending with '/' (indices 1 and 2 give an empty text).
 *
 * On Linux the program-data, user-library and documents folders are $XDG_DATA_HOME/
 * (default ~/.local/share/), and the "desktop" is $XDG_DATA_HOME/Halvorn/logs/, created here on
 * first use, so that nothing visible appears in the user's home.
 * @return false, leaving `out` untouched, for an index outside 0..7.
 */
bool GetStandardFolderPath(int index, std::string& out);

/** The user's home folder: $HOME, else the password database entry, else "~". */
std::string GetHomeFolder();

/** $XDG_DATA_HOME when it is an absolute path, else home + "/.local/share"; no trailing '/'. */
std::string GetXdgDataHome();

/**
 * A private per-user folder for temporary files ($TMPDIR or /tmp, then "halvorn-" + uid), created
 * with mode 0700. A folder of that name owned by someone else, or not a real folder, is refused.
 * @return the folder with a trailing '/', or empty when no safe folder could be had.
 */
std::string GetUserTempFolder();

/** The canonical form of an existing path (links and "." / ".." resolved), or `path` itself when it cannot be resolved. */
std::string CanonicalPathOrSame(const std::string& path);

/** Creates `path` and its missing parents with `mode`; true when it exists as a folder afterwards. */
bool CreateFolders(const std::string& path, unsigned mode = 0755);

/** Writes all of `content` to an open file descriptor, retrying short and interrupted writes; false on an error. */
bool WriteAllToDescriptor(int fd, std::string_view content);

/**
 * Names the calling thread from `length` bytes of UTF-8 at `name` (not zero-terminated).
 * Linux keeps at most 15 bytes; the name is cut there without splitting a UTF-8 sequence.
 */
void SetCurrentThreadName(const char* name, size_t length);

/** Bytes of `text` that fit in `maxBytes` without cutting a UTF-8 sequence in two. */
size_t Utf8PrefixLength(const char* text, size_t length, size_t maxBytes);

/** Names of MIDI notes 0 to 127: "C-2" ... "C3" (60) ... "G8". */
extern const std::array<std::string, 128> NoteNames;

} // namespace Halvorn
