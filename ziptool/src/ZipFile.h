#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace Halvorn
{

/**
 * A ZIP archive held entirely in memory: the data of every file by name, and the archive's
 * directory entries. Reads and writes the subset that preset-bank exports use: stored
 * (uncompressed) entries, one disk, no encryption, no data descriptors, no ZIP64; at most 65,535
 * entries and every size and offset below 4 GiB.
 *
 * The whole archive is built in memory and written in one pass (Write), or read in one pass
 * (Parse). Reading checks the structure and every entry's CRC-32, and refuses other compression
 * methods; every malformed or truncated archive raises CException after an error log in the
 * category "common".
 *
 * Entry names are the archive's raw bytes: they are keys, never paths. Callers that extract files
 * must validate each name (no absolute path, no "..", no separators they do not expect).
 *
 * A plain value: one thread at a time.
 */
class ZipFile
{
public:
    /** One file of the archive, as its central directory header describes it. */
    struct DirectoryEntry
    {
        uint16_t mVersionMadeBy = 0;
        uint16_t mVersionNeeded = 0;
        uint16_t mFlags = 0;
        uint16_t mCompressionMethod = 0; ///< 0 = stored
        uint16_t mModificationTime = 0;  ///< DOS format: hour * 2048 + minute * 32 + second / 2
        uint16_t mModificationDate = 0;  ///< DOS format: (year - 1980) * 512 + month * 32 + day
        uint32_t mCrc32 = 0;
        uint32_t mCompressedSize = 0;
        uint32_t mUncompressedSize = 0;
        uint16_t mDiskNumberStart = 0;
        uint16_t mInternalAttributes = 0;
        uint32_t mExternalAttributes = 0;
        uint32_t mLocalHeaderOffset = 0;
        std::string mFileName;
        std::string mExtraField;
        std::string mFileComment;
    };

    /** Most entries an archive without ZIP64 can count. */
    static constexpr size_t kMaxEntries = 65535;

    /** File name -> file data (raw bytes). */
    std::map<std::string, std::string> mFiles;

    /** The directory entries in archive order; Write writes the members in this order. */
    std::vector<DirectoryEntry> mEntries;

    /**
     * Adds a file with the whole content of `data` (read from its start through its buffer),
     * stamped with the local time now. Returns false, after a warning in "common", when the name
     * is already present, the archive is inconsistent, the stream cannot be read, or the archive
     * would leave the format's limits (entries, sizes, offsets); nothing is changed then.
     */
    bool AddFile(const std::string& name, std::istream& data);

    /**
     * Writes the archive to `out` from its start: local headers with the data, the central
     * directory, the end record. Throws CException, before writing anything, when an entry has no
     * data, its data size differs from its entry, or the archive leaves the format's limits.
     * The stream's own failures are left in its state.
     */
    std::ostream& Write(std::ostream& out) const;

    /**
     * Reads an archive from the start of `in` into this (empty) ZipFile. A stream that does not
     * begin with a local file header (not a zip, or an archive without files) only logs a warning.
     * Throws CException for a malformed or truncated archive, an unsupported feature or a CRC
     * mismatch; what was read before stays.
     */
    ZipFile& Parse(std::istream& in);
};

/** ZipFile::Write. */
inline std::ostream& operator<<(std::ostream& out, const ZipFile& zip)
{
    return zip.Write(out);
}

} // namespace Halvorn
