#include "Preset/PresetFilesAtomicWrite.h"
#include "PathUtils.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Halvorn::JuceHalvornLib
{

namespace
{
/** A short name of our own: a long preset name plus a suffix could exceed the file-name limit. */
std::filesystem::path MakeTemporaryPath(const std::filesystem::path& folder, int attempt)
{
    static std::atomic<unsigned> counter { 0 };
    return folder / (".preset-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                     std::to_string(attempt) + ".tmp");
}

} // namespace

bool PresetFilesAtomicWrite::Fail(Failure failure, int errorNumber)
{
    mFailure = failure;
    mError = errorNumber != 0 ? std::strerror(errorNumber) : std::string();
    return false;
}

bool PresetFilesAtomicWrite::Write(const std::filesystem::path& requested, std::string_view content,
                                   const Verifier& verify)
{
    mFailure = Failure::kNone;
    mError.clear();

    std::filesystem::path target = requested;
    std::error_code ignored;
    if (std::filesystem::is_symlink(target, ignored))
    {
        const std::filesystem::path resolved = std::filesystem::canonical(target, ignored);
        if (!resolved.empty())
            target = resolved;
    }

    struct stat targetInfo
    {
    };
    const bool exists = ::stat(target.c_str(), &targetInfo) == 0;
    if (exists && !S_ISREG(targetInfo.st_mode))
        return Fail(Failure::kRename, EISDIR);

    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";

    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temporary = MakeTemporaryPath(folder, attempt);
        // 0666 as any new file: the process umask applies.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return Fail(Failure::kOpen, errno);
    }
    if (fd < 0)
        return Fail(Failure::kOpen, EEXIST);

    int errorNumber = 0;
    bool ok = WriteAllToDescriptor(fd, content);
    if (!ok)
        errorNumber = errno;
    if (ok && exists)
    {
        // Keeping the owner needs the right to do so; the content matters more.
        [[maybe_unused]] const int owner = ::fchown(fd, targetInfo.st_uid, targetInfo.st_gid);
        ok = ::fchmod(fd, targetInfo.st_mode & 07777) == 0;
        if (!ok)
            errorNumber = errno;
    }
    if (ok && ::fsync(fd) != 0)
    {
        ok = false;
        errorNumber = errno;
    }
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        errorNumber = errno;
    }
    if (!ok)
    {
        ::unlink(temporary.c_str());
        return Fail(Failure::kWrite, errorNumber);
    }

    if (verify)
    {
        bool verified = false;
        try
        {
            verified = verify(temporary);
        }
        catch (...)
        {
            ::unlink(temporary.c_str());
            Fail(Failure::kVerify, 0);
            throw;
        }
        if (!verified)
        {
            ::unlink(temporary.c_str());
            return Fail(Failure::kVerify, 0);
        }
    }

    if (::rename(temporary.c_str(), target.c_str()) != 0)
    {
        errorNumber = errno;
        ::unlink(temporary.c_str());
        return Fail(Failure::kRename, errorNumber);
    }

    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

} // namespace Halvorn::JuceHalvornLib
