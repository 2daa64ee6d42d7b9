#include "ZipFile.h"

#include "CException.h"
#include "Crc32.h"
#include "Log.h"

#include <ctime>
#include <limits>

namespace Halvorn
{

namespace
{

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndRecordSignature = 0x06054b50;

constexpr uint64_t kLocalHeaderSize = 30;
constexpr uint64_t kCentralHeaderSize = 46;
constexpr uint64_t kEndRecordSize = 22;

// Sizes and offsets are 32-bit fields, name and comment lengths 16-bit ones.
constexpr uint64_t kMaxSize = 0xFFFFFFFFull;
constexpr uint64_t kMaxFieldLength = 0xFFFF;

// General purpose flags this reader cannot honour: encryption (bit 0), data descriptor (bit 3),
// strong encryption (bit 6), masked local headers (bit 13).
constexpr uint16_t kUnsupportedFlags = 0x0001 | 0x0008 | 0x0040 | 0x2000;

void LogWarning(const std::string& message)
{
    CLog::GetInstance()->LogIfEnabled("common", CLog::kWarning, message);
}

/** Logs `message` at "error" in "common", then throws it. */
[[noreturn]] void Fail(const std::string& message, int line)
{
    CLog::GetInstance()->LogIfEnabled("common", CLog::kError, message);
    throw CException(message, __FILE__, line);
}

#define ZIP_FAIL(message) Fail((message), __LINE__)

// --- little-endian writing -------------------------------------------------------------

void Put16(std::string& out, uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// --- little-endian reading -------------------------------------------------------------

uint16_t Get16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

/**
 * Reads from a seekable stream of known length. Every read is checked against the end first, so
 * that a size field can neither make us allocate more than the stream holds nor read past it.
 */
class BoundedReader
{
public:
    BoundedReader(std::istream& in, uint64_t length) : mIn(in), mLength(length) {}

    uint64_t GetLength() const { return mLength; }

    /** Whether `size` bytes exist at `position`. */
    bool Fits(uint64_t position, uint64_t size) const { return position <= mLength && size <= mLength - position; }

    /** Reads `size` bytes at `position`; fails as truncated when they are not all there. */
    std::string ReadAt(uint64_t position, uint64_t size, const char* what)
    {
        if (!Fits(position, size))
            ZIP_FAIL("truncated zip file: the " + std::string(what) + " at offset " + std::to_string(position) +
                     " ends past the end of the data (" + std::to_string(mLength) + " bytes)");
        std::string bytes(static_cast<size_t>(size), '\0');
        if (size == 0)
            return bytes;
        mIn.clear();
        mIn.seekg(static_cast<std::streamoff>(position));
        mIn.read(bytes.data(), static_cast<std::streamsize>(size));
        if (!mIn || static_cast<uint64_t>(mIn.gcount()) != size)
            ZIP_FAIL("cannot read the " + std::string(what) + " at offset " + std::to_string(position) +
                     " of the zip file");
        return bytes;
    }

    uint32_t ReadSignatureAt(uint64_t position) { return Get32(Bytes(ReadAt(position, 4, "signature"))); }

    static const unsigned char* Bytes(const std::string& text)
    {
        return reinterpret_cast<const unsigned char*>(text.data());
    }

private:
    std::istream& mIn;
    uint64_t mLength;
};

/** Refuses what this reader cannot decode: other methods than stored, encryption, data descriptors. */
void CheckStored(uint16_t flags, uint16_t method, uint32_t compressedSize, uint32_t uncompressedSize,
                 const std::string& name)
{
    if (method != 0)
        ZIP_FAIL("unsupported compression method " + std::to_string(method) + " for the file " + name +
                 " in zip file, only stored files are supported");
    if (flags & kUnsupportedFlags)
        ZIP_FAIL("unsupported general purpose flags " + std::to_string(flags) + " for the file " + name +
                 " in zip file (encryption and data descriptors are not supported)");
    if (compressedSize != uncompressedSize)
        ZIP_FAIL("incorrect sizes for the stored file " + name + " in zip file: " + std::to_string(compressedSize) +
                 " stored, " + std::to_string(uncompressedSize) + " uncompressed");
}

std::string LocalHeaderMessage(uint32_t crc, uint32_t compressed, uint32_t uncompressed, uint16_t method,
                               const std::string& name, const ZipFile::DirectoryEntry& entry)
{
    std::string message = "incorrect local header always <local value>[<directory value>]\n";
    message += std::string(284, ' ');
    message += "crc32, compressedsize, uncompressed, compressmethod, filename \n";
    auto line = [&message](const std::string& local, const std::string& directory)
    { message += local + "[" + directory + "]\n"; };
    line(std::to_string(crc), std::to_string(entry.mCrc32));
    line(std::to_string(compressed), std::to_string(entry.mCompressedSize));
    line(std::to_string(uncompressed), std::to_string(entry.mUncompressedSize));
    line(std::to_string(method), std::to_string(entry.mCompressionMethod));
    line(name, entry.mFileName);
    return message;
}

void DosTimeNow(uint16_t& time, uint16_t& date)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    const int year = local.tm_year + 1900;
    const int dosYear = year < 1980 ? 0 : (year > 2107 ? 127 : year - 1980); // the 7 bits the format has
    time = static_cast<uint16_t>(local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
    date = static_cast<uint16_t>(dosYear * 512 + (local.tm_mon + 1) * 32 + local.tm_mday);
}

} // namespace

bool ZipFile::AddFile(const std::string& name, std::istream& data)
{
    if (mFiles.count(name))
    {
        LogWarning("This file " + name + " is already in the ZipFile");
        return false;
    }
    if (mEntries.size() >= kMaxEntries || name.size() > kMaxFieldLength)
    {
        LogWarning("This file " + name + " cannot be added: the ZipFile is full or the name is too long");
        return false;
    }

    // Where this file's local header will stand: after every member already listed. Checked before
    // anything is stored, so that a refused file leaves the archive as it was.
    uint64_t offset = 0;
    for (const DirectoryEntry& entry : mEntries)
    {
        const auto it = mFiles.find(entry.mFileName);
        if (it == mFiles.end())
        {
            LogWarning("This file " + entry.mFileName + " is in the directories entry but not in the data map");
            return false;
        }
        offset += kLocalHeaderSize + entry.mFileName.size() + it->second.size();
    }

    std::streambuf* buffer = data.rdbuf();
    const std::streamoff end =
        buffer ? std::streamoff(buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in)) : std::streamoff(-1);
    if (end < 0 || buffer->pubseekpos(0, std::ios_base::in) != std::streampos(0))
    {
        LogWarning("This file " + name + " cannot be added: its data cannot be read");
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(end);
    if (size > kMaxSize || offset > kMaxSize)
    {
        LogWarning("This file " + name + " cannot be added: the zip format is limited to 4 GiB");
        return false;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    if (size > 0 &&
        buffer->sgetn(bytes.data(), static_cast<std::streamsize>(size)) != static_cast<std::streamsize>(size))
    {
        LogWarning("This file " + name + " cannot be added: its data could not be read completely");
        return false;
    }

    DirectoryEntry entry;
    DosTimeNow(entry.mModificationTime, entry.mModificationDate);
    entry.mCrc32 = ComputeCrc32(bytes.data(), bytes.size());
    entry.mCompressedSize = static_cast<uint32_t>(size);
    entry.mUncompressedSize = static_cast<uint32_t>(size);
    entry.mLocalHeaderOffset = static_cast<uint32_t>(offset);
    entry.mFileName = name;
    mFiles.emplace(name, std::move(bytes));
    mEntries.push_back(std::move(entry));
    return true;
}

namespace
{
/** The fields local and central headers share, from "version needed" to the uncompressed size. */
void PutSharedHeaderFields(std::string& header, const ZipFile::DirectoryEntry& entry)
{
    Put16(header, entry.mVersionNeeded);
    Put16(header, entry.mFlags);
    Put16(header, entry.mCompressionMethod);
    Put16(header, entry.mModificationTime);
    Put16(header, entry.mModificationDate);
    Put32(header, entry.mCrc32);
    Put32(header, entry.mCompressedSize);
    Put32(header, entry.mUncompressedSize);
}
} // namespace

std::ostream& ZipFile::Write(std::ostream& out) const
{
    // Everything is checked before the first byte goes out: a refused archive leaves no half file.
    if (mEntries.size() > kMaxEntries)
        ZIP_FAIL("ZipFile cannot be written: " + std::to_string(mEntries.size()) + " entries, at most " +
                 std::to_string(kMaxEntries) + " are possible");
    std::vector<const std::string*> datas;
    datas.reserve(mEntries.size());
    uint64_t offset = 0;
    for (const DirectoryEntry& entry : mEntries)
    {
        const auto it = mFiles.find(entry.mFileName);
        if (it == mFiles.end())
            ZIP_FAIL("ZipFile is corrupted, a directory entry does not exist in datas");
        if (it->second.size() != entry.mCompressedSize)
            ZIP_FAIL("ZipFile is corrupted, the data of " + entry.mFileName + " does not have the size of its entry");
        if (entry.mFileName.size() > kMaxFieldLength || entry.mExtraField.size() > kMaxFieldLength ||
            entry.mFileComment.size() > kMaxFieldLength)
            ZIP_FAIL("ZipFile cannot be written: a name, extra field or comment of " + entry.mFileName +
                     " is longer than 65535 bytes");
        datas.push_back(&it->second);
        offset += kLocalHeaderSize + entry.mFileName.size() + it->second.size();
    }
    const uint64_t directoryStart = offset;
    for (const DirectoryEntry& entry : mEntries)
        offset += kCentralHeaderSize + entry.mFileName.size() + entry.mExtraField.size() + entry.mFileComment.size();
    if (offset > kMaxSize)
        ZIP_FAIL("ZipFile cannot be written: the archive would reach 4 GiB");

    out.seekp(0);
    std::string header;
    uint32_t position = 0;
    std::vector<uint32_t> localOffsets;
    localOffsets.reserve(mEntries.size());
    for (size_t i = 0; i < mEntries.size(); ++i)
    {
        const DirectoryEntry& entry = mEntries[i];
        header.clear();
        Put32(header, kLocalHeaderSignature);
        PutSharedHeaderFields(header, entry);
        Put16(header, static_cast<uint16_t>(entry.mFileName.size()));
        Put16(header, 0); // no extra field in local headers
        header += entry.mFileName;
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
        out.write(datas[i]->data(), static_cast<std::streamsize>(datas[i]->size()));
        // The offset where the header really is, even if the entries were reordered after AddFile.
        localOffsets.push_back(position);
        position += static_cast<uint32_t>(header.size() + datas[i]->size());
    }

    for (size_t i = 0; i < mEntries.size(); ++i)
    {
        const DirectoryEntry& entry = mEntries[i];
        header.clear();
        Put32(header, kCentralHeaderSignature);
        Put16(header, entry.mVersionMadeBy);
        PutSharedHeaderFields(header, entry);
        Put16(header, static_cast<uint16_t>(entry.mFileName.size()));
        Put16(header, static_cast<uint16_t>(entry.mExtraField.size()));
        Put16(header, static_cast<uint16_t>(entry.mFileComment.size()));
        Put16(header, entry.mDiskNumberStart);
        Put16(header, entry.mInternalAttributes);
        Put32(header, entry.mExternalAttributes);
        Put32(header, localOffsets[i]);
        header += entry.mFileName;
        header += entry.mExtraField;
        header += entry.mFileComment;
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
    }

    header.clear();
    Put32(header, kEndRecordSignature);
    Put16(header, 0);
    Put16(header, 0);
    Put16(header, static_cast<uint16_t>(mEntries.size()));
    Put16(header, static_cast<uint16_t>(mEntries.size()));
    Put32(header, static_cast<uint32_t>(offset - directoryStart));
    Put32(header, static_cast<uint32_t>(directoryStart));
    Put16(header, 0);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    return out;
}

ZipFile& ZipFile::Parse(std::istream& in)
{
    in.clear();
    in.seekg(0, std::ios_base::end);
    const std::streamoff end = in.tellg();
    in.seekg(0);
    if (end < 0 || !in)
        ZIP_FAIL("the zip file cannot be read: its stream is not seekable");
    BoundedReader reader(in, static_cast<uint64_t>(end));

    if (!reader.Fits(0, 4) || reader.ReadSignatureAt(0) != kLocalHeaderSignature)
    {
        LogWarning("there is no data in this zip, or it is corrupted");
        return *this;
    }

    // Walk the local headers to find where the central directory really starts.
    uint64_t position = 0;
    uint32_t signature = kLocalHeaderSignature;
    while (signature == kLocalHeaderSignature)
    {
        const std::string fixed = reader.ReadAt(position, kLocalHeaderSize, "local file header");
        const unsigned char* h = BoundedReader::Bytes(fixed);
        const uint16_t nameLength = Get16(h + 26);
        const std::string name = reader.ReadAt(position + kLocalHeaderSize, nameLength, "file name");
        CheckStored(Get16(h + 6), Get16(h + 8), Get32(h + 18), Get32(h + 22), name);
        const uint64_t next = position + kLocalHeaderSize + nameLength + Get16(h + 28) + Get32(h + 18);
        if (!reader.Fits(next, 0))
            ZIP_FAIL("truncated zip file: the data of " + name + " at offset " + std::to_string(position) +
                     " ends past the end of the data (" + std::to_string(reader.GetLength()) + " bytes)");
        position = next;
        signature = reader.ReadSignatureAt(position);
    }
    const uint64_t directoryStart = position;

    while (signature == kCentralHeaderSignature)
    {
        const std::string fixed = reader.ReadAt(position, kCentralHeaderSize, "central directory header");
        const unsigned char* h = BoundedReader::Bytes(fixed);
        position += kCentralHeaderSize + Get16(h + 28) + Get16(h + 30) + Get16(h + 32);
        signature = reader.ReadSignatureAt(position);
    }

    if (signature != kEndRecordSignature)
        ZIP_FAIL("incorrect file format, signature of end dir central in zip file is " + std::to_string(signature));
    const std::string record = reader.ReadAt(position, kEndRecordSize, "end of central directory record");
    const unsigned char* r = BoundedReader::Bytes(record);
    const uint16_t disk = Get16(r + 4);
    const uint16_t directoryDisk = Get16(r + 6);
    if (disk != 0 || directoryDisk != 0)
        ZIP_FAIL("We dont support more than one disk, this disk id is " + std::to_string(disk) +
                 "the central dir records start on disk " + std::to_string(directoryDisk));
    const uint16_t entriesOnDisk = Get16(r + 8);
    const uint16_t entryCount = Get16(r + 10);
    if (entriesOnDisk != entryCount)
        ZIP_FAIL("We dont support more than one disk, this disk id is ");
    if (Get32(r + 16) != directoryStart)
        CLog::GetInstance()->LogIfEnabled("common", CLog::kError,
                                          "the position of the central directory computed by parsing the file and the "
                                          "one using the end central dir are different");

    position = directoryStart;
    for (uint16_t i = 0; i < entryCount; ++i)
    {
        const uint32_t headerSignature = reader.ReadSignatureAt(position);
        if (headerSignature != kCentralHeaderSignature)
            ZIP_FAIL("incorrect file format, signature of dir central in zip file is " +
                     std::to_string(headerSignature));
        const std::string fixed = reader.ReadAt(position, kCentralHeaderSize, "central directory header");
        const unsigned char* h = BoundedReader::Bytes(fixed);
        DirectoryEntry entry;
        entry.mVersionMadeBy = Get16(h + 4);
        entry.mVersionNeeded = Get16(h + 6);
        entry.mFlags = Get16(h + 8);
        entry.mCompressionMethod = Get16(h + 10);
        entry.mModificationTime = Get16(h + 12);
        entry.mModificationDate = Get16(h + 14);
        entry.mCrc32 = Get32(h + 16);
        entry.mCompressedSize = Get32(h + 20);
        entry.mUncompressedSize = Get32(h + 24);
        const uint16_t nameLength = Get16(h + 28);
        const uint16_t extraLength = Get16(h + 30);
        const uint16_t commentLength = Get16(h + 32);
        entry.mDiskNumberStart = Get16(h + 34);
        entry.mInternalAttributes = Get16(h + 36);
        entry.mExternalAttributes = Get32(h + 38);
        entry.mLocalHeaderOffset = Get32(h + 42);
        position += kCentralHeaderSize;
        entry.mFileName = reader.ReadAt(position, nameLength, "file name");
        entry.mExtraField = reader.ReadAt(position + nameLength, extraLength, "extra field");
        entry.mFileComment = reader.ReadAt(position + nameLength + extraLength, commentLength, "file comment");
        position += static_cast<uint64_t>(nameLength) + extraLength + commentLength;
        CheckStored(entry.mFlags, entry.mCompressionMethod, entry.mCompressedSize, entry.mUncompressedSize,
                    entry.mFileName);
        mEntries.push_back(std::move(entry));
    }

    // Stored members cannot hold more bytes than the archive: entries that share or overlap their
    // local headers would make one small file read (and checksum) its data thousands of times.
    uint64_t memberBytes = 0;
    for (const DirectoryEntry& entry : mEntries)
    {
        const uint64_t offset = entry.mLocalHeaderOffset;
        const uint32_t headerSignature = reader.ReadSignatureAt(offset);
        if (headerSignature != kLocalHeaderSignature)
            ZIP_FAIL("incorrect file format, signature of local header in zip file is " +
                     std::to_string(headerSignature));
        const std::string fixed = reader.ReadAt(offset, kLocalHeaderSize, "local file header");
        const unsigned char* h = BoundedReader::Bytes(fixed);
        const uint16_t method = Get16(h + 8);
        const uint32_t crc = Get32(h + 14);
        const uint32_t compressed = Get32(h + 18);
        const uint32_t uncompressed = Get32(h + 22);
        const uint16_t nameLength = Get16(h + 26);
        const uint16_t extraLength = Get16(h + 28);
        const std::string name = reader.ReadAt(offset + kLocalHeaderSize, nameLength, "file name");
        if (crc != entry.mCrc32 || compressed != entry.mCompressedSize || uncompressed != entry.mUncompressedSize ||
            method != entry.mCompressionMethod || name != entry.mFileName)
            ZIP_FAIL(LocalHeaderMessage(crc, compressed, uncompressed, method, name, entry));
        memberBytes += kLocalHeaderSize + static_cast<uint64_t>(nameLength) + extraLength + entry.mCompressedSize;
        if (memberBytes > reader.GetLength())
            ZIP_FAIL("ZipFile is corrupted, its entries overlap: the members up to " + entry.mFileName + " take " +
                     std::to_string(memberBytes) + " bytes of a " + std::to_string(reader.GetLength()) +
                     "-byte archive");
        std::string data =
            reader.ReadAt(offset + kLocalHeaderSize + nameLength + extraLength, entry.mCompressedSize, "file data");
        // Corrupt data must not pass silently: the checksum is verified, not only compared.
        const uint32_t actual = ComputeCrc32(data.data(), data.size());
        if (actual != entry.mCrc32)
            ZIP_FAIL("incorrect crc32 for the file " + entry.mFileName + " in zip file: " + std::to_string(actual) +
                     " computed, " + std::to_string(entry.mCrc32) + " expected");
        mFiles.emplace(entry.mFileName, std::move(data));
    }
    return *this;
}

} // namespace Halvorn
