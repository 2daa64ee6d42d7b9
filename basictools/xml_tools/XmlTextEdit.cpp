#include "xml_tools/XmlTextEdit.h"
#include "PathUtils.h"

#include "xml_tools/XmlTools.h"

#include <rapidxml/rapidxml_print.hpp>

#include <array>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Halvorn::xml_tools
{

namespace
{
constexpr char kQuote = '"';

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/**
 * Index of the first '>' at or after `from` that is outside quoted attribute values, or npos.
 * When `stop` is given, npos is also returned if `stop` is reached first or lies inside quotes.
 */
size_t FindTagEnd(std::string_view text, size_t from, size_t stop = std::string_view::npos)
{
    char quote = '\0';
    for (size_t i = from; i < text.size(); ++i)
    {
        const char c = text[i];
        if (i == stop)
            return quote == '\0' ? i : std::string_view::npos;
        if (quote != '\0')
        {
            if (c == quote)
                quote = '\0';
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
            return stop == std::string_view::npos ? i : std::string_view::npos;
    }
    return std::string_view::npos;
}

/** Whether a start tag of `name` begins at `open` and its attribute list reaches `attributeAt` unbroken. */
bool StartTagHolds(std::string_view text, size_t open, std::string_view name, size_t attributeAt)
{
    if (text.compare(open + 1, name.size(), name) != 0)
        return false;
    const size_t afterName = open + 1 + name.size();
    if (afterName >= text.size() || !IsSpace(text[afterName]))
        return false;
    if (attributeAt == 0 || !IsSpace(text[attributeAt - 1]))
        return false;
    // The attribute must lie in this very tag, outside any quoted value.
    return FindTagEnd(text, afterName, attributeAt) == attributeAt;
}

/** The end-tag of `name` right after `from` (white space allowed before it); one past its '>' or npos. */
size_t MatchEndTag(std::string_view text, size_t from, std::string_view name)
{
    size_t i = from;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    if (text.compare(i, 2, "</") != 0 || text.compare(i + 2, name.size(), name) != 0)
        return std::string_view::npos;
    i += 2 + name.size();
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return i < text.size() && text[i] == '>' ? i + 1 : std::string_view::npos;
}

std::string_view NameOf(const rapidxml::xml_node<char>& node)
{
    return std::string_view(node.name(), node.name_size());
}

/** Temporary-file names unique within the process; O_EXCL guards against everything else. */
std::string MakeTemporaryName(const std::string& folder, const std::string& base, int attempt)
{
    static std::atomic<unsigned> counter {0};
    return folder + "/." + base + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(attempt);
}

/** Follows symbolic links from `path` to the file that is to be replaced; false on a loop or error. */
bool ResolveTarget(const std::string& path, std::string& target)
{
    target = path;
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat info {};
        if (lstat(target.c_str(), &info) != 0)
            return errno == ENOENT; // a new file
        if (!S_ISLNK(info.st_mode))
            return true;
        std::array<char, 4096> link {};
        const ssize_t length = readlink(target.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<size_t>(length) >= link.size())
            return false;
        const std::string linkText(link.data(), static_cast<size_t>(length));
        const size_t slash = target.rfind('/');
        if (linkText.front() == '/' || slash == std::string::npos)
            target = linkText;
        else
            target = target.substr(0, slash + 1) + linkText;
    }
    return false;
}
} // namespace

size_t FindAttributeInText(std::string_view text, std::string_view name)
{
    static constexpr std::array<std::string_view, 4> kEndings = {"=\"", "= \"", " =\"", " = \""};
    std::string pattern;
    for (std::string_view ending : kEndings)
    {
        pattern.assign(name);
        pattern += ending;
        const size_t found = text.find(pattern);
        if (found != std::string_view::npos)
            return found;
    }
    return kNotFound;
}

std::string GetQuotedValueInText(std::string_view text, std::string_view name, bool stopAtColon)
{
    if (text.empty() || name.empty())
        return {};
    const size_t found = FindAttributeInText(text, name);
    if (found == kNotFound)
        return {};
    const size_t open = text.find(kQuote, found);
    if (open == std::string_view::npos)
        return {};
    const size_t start = open + 1;
    size_t end = text.find(kQuote, start);
    if (end == std::string_view::npos)
        end = text.size();
    if (stopAtColon)
    {
        const size_t colon = text.find(':', start);
        if (colon < end)
            end = colon;
    }
    return std::string(text.substr(start, end - start));
}

void RemoveAttributeInText(std::string& text, std::string_view name)
{
    if (text.empty())
        return;
    const size_t found = FindAttributeInText(text, name);
    if (found == kNotFound)
        return;
    const size_t open = text.find(kQuote, found);
    const size_t close = open == std::string::npos ? std::string::npos : text.find(kQuote, open + 1);
    if (close == std::string::npos)
        text.erase(found);
    else
        text.erase(found, close - found + 1);
}

void SplitAtColon(std::string_view text, std::string& before, std::string& after)
{
    before.clear();
    after.clear();
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return;
    before.assign(text.substr(0, colon));
    after.assign(text.substr(colon + 1));
}

bool FindElementSpanInText(std::string_view text, const rapidxml::xml_node<char>* node, size_t from, size_t& begin,
                           size_t& end)
{
    if (node == nullptr)
        return false;
    const rapidxml::xml_attribute<char>* title = XMLUtils::FindAttribute(node, "title");
    if (title == nullptr)
        return false;
    std::string needle = "title=\"";
    needle.append(title->value(), title->value_size());
    needle += kQuote;
    const std::string_view name = NameOf(*node);

    for (size_t search = from; search < text.size();)
    {
        const size_t match = text.find(needle, search);
        if (match == std::string_view::npos)
            return false;
        search = match + 1;
        const size_t open = match == 0 ? std::string_view::npos : text.rfind('<', match - 1);
        if (open == std::string_view::npos || !StartTagHolds(text, open, name, match))
            continue;
        const size_t tagEnd = FindTagEnd(text, match + needle.size());
        if (tagEnd == std::string_view::npos)
            return false;
        const bool selfClosed = text[tagEnd - 1] == '/';

        // RapidXML asserts that last_node() is asked only of a node with children.
        const rapidxml::xml_node<char>* lastChild = node->first_node() != nullptr ? node->last_node() : nullptr;
        if (lastChild == nullptr)
        {
            // A leaf is printed self-closed; anything else in the file cannot be matched exactly.
            if (!selfClosed)
                return false;
            begin = open;
            end = tagEnd + 1;
            return true;
        }
        if (selfClosed)
            return false;
        size_t childBegin = 0;
        size_t childEnd = 0;
        if (!FindElementSpanInText(text, lastChild, open + 1, childBegin, childEnd) || childBegin <= tagEnd)
            return false;
        const size_t closeEnd = MatchEndTag(text, childEnd, name);
        if (closeEnd == std::string_view::npos)
            return false;
        begin = open;
        end = closeEnd;
        return true;
    }
    return false;
}

bool UpdateElementInFile(const std::string& path, const rapidxml::xml_node<char>* node)
{
    if (node == nullptr)
        return false;
    std::string content = ReadFileContent(path);
    if (content.empty())
        return false;
    size_t begin = 0;
    size_t end = 0;
    if (!FindElementSpanInText(content, node, 0, begin, end))
        return false;

    std::string printed;
    rapidxml::print(std::back_inserter(printed), *node, 0);
    // The printed node ends with a line feed that takes the place of the one after the element.
    // Without one there (other line ends, or more markup on the line) nothing past the element is touched.
    size_t replaceEnd = end;
    if (end < content.size() && content[end] == '\n')
        ++replaceEnd;
    else if (!printed.empty() && printed.back() == '\n')
        printed.pop_back();
    content.replace(begin, replaceEnd - begin, printed);
    return WriteFileAtomically(path, content);
}

bool WriteFileAtomically(const std::string& path, std::string_view content)
{
    if (path.empty())
        return false;
    std::string target;
    if (!ResolveTarget(path, target))
        return false;

    struct stat targetInfo {};
    const bool exists = ::stat(target.c_str(), &targetInfo) == 0;
    if (exists && !S_ISREG(targetInfo.st_mode))
        return false;

    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty())
        return false;

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temporary = MakeTemporaryName(folder, base, attempt);
        // 0666 as fopen would use: the process umask applies to new files.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    bool ok = WriteAllToDescriptor(fd, content);
    if (ok && exists)
    {
        // Keeping the owner only works with the right to do so; the content matters more.
        [[maybe_unused]] const int ignored = ::fchown(fd, targetInfo.st_uid, targetInfo.st_gid);
        ok = ::fchmod(fd, targetInfo.st_mode & 07777) == 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
    {
        ::unlink(temporary.c_str());
        return false;
    }
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

} // namespace Halvorn::xml_tools
