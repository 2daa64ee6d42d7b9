#include "Preset/PresetArchive.h"

#include "NumberText.h"
#include "Preset/PresetArchiveReader.h"
#include "Preset/PresetArchiveWriter.h"
#include "Preset/PresetMetadata.h"

#include <bit>
#include <cerrno>
#include <stdexcept>
#include <string>

namespace Halvorn::JuceHalvornLib
{

namespace
{
using Writer = PresetArchiveWriter;
using Reader = PresetArchiveReader;
using Class = PresetArchiveClass;

[[noreturn]] void ThrowVersionTooHigh(const char* record, uint32_t version)
{
    throw std::runtime_error(std::string(record) + " version " + std::to_string(version) +
                             " is too high. Can't read preset.");
}

// ---- writing -------------------------------------------------------------------------------

void WriteTextList(Writer& w, const std::vector<std::string>& list)
{
    w.BeginObject(Class::kTextList, kContainerClassVersion);
    w.BeginCollection(list.size(), kContainerClassVersion);
    for (const std::string& text : list)
        w.WriteText(text);
}

void WriteTextMap(Writer& w, const std::map<std::string, std::string>& map)
{
    w.BeginObject(Class::kTextToTextMap, kContainerClassVersion);
    w.BeginCollection(map.size(), kContainerClassVersion);
    for (const auto& [key, value] : map)
    {
        w.BeginObject(Class::kTextToTextPair, kContainerClassVersion);
        w.WriteText(key);
        w.WriteText(value);
    }
}

void WriteFloatMap(Writer& w, const std::map<std::string, float>& map)
{
    w.BeginObject(Class::kTextToFloatMap, kContainerClassVersion);
    w.BeginCollection(map.size(), kContainerClassVersion);
    for (const auto& [key, value] : map)
    {
        w.BeginObject(Class::kTextToFloatPair, kContainerClassVersion);
        w.WriteText(key);
        w.WriteFloat(value);
    }
}

void WriteId(Writer& w, PresetDataId& id)
{
    PresetMetadata::StoreFields(id);
    w.BeginObject(Class::kPresetDataId, kPresetDataIdClassVersion);
    w.WriteText(id.name);
    w.WriteText(id.packName);
    w.WriteInt(id.instrumentId);
    w.WriteText(id.soundDesigner);
    w.WriteText(id.legacyType);
    WriteTextList(w, id.legacyCharacteristics);
    w.WriteBool(id.isFactory);
    w.WriteBool(id.isFavorite);
    w.WriteText(id.comment);
    w.WriteUnsigned(id.timeLastSave);
    w.WriteText(id.instrumentVersion);
    w.WriteUnsigned(id.reservedByte1);
    w.WriteUnsigned(id.reservedByte2);
    w.WriteUnsigned(id.reservedByte3);
    w.WriteInt(id.mode);
    w.WriteInt(id.instrumentVariation);
    // The product ids are a list without preamble.
    w.BeginCollection(id.productIds.size(), kContainerClassVersion);
    for (const int32_t productId : id.productIds)
        w.WriteInt(productId);
    w.WriteText(id.reservedText);
    WriteTextMap(w, id.metadata);
}

void WriteIdList(Writer& w, std::vector<PresetDataId>& list)
{
    w.BeginObject(Class::kPresetDataIdList, kContainerClassVersion);
    w.BeginCollection(list.size(), kPresetDataIdClassVersion);
    for (PresetDataId& id : list)
        WriteId(w, id);
}

// ---- reading -------------------------------------------------------------------------------

void ReadTextList(Reader& r, std::vector<std::string>& list)
{
    r.BeginObject(Class::kTextList);
    const size_t count = r.BeginCollection();
    list.clear();
    list.reserve(Reader::GetReservableCount(count, sizeof(std::string)));
    for (size_t i = 0; i < count; ++i)
        r.ReadText(list.emplace_back());
}

void ReadTextMap(Reader& r, std::map<std::string, std::string>& map)
{
    r.BeginObject(Class::kTextToTextMap);
    const size_t count = r.BeginCollection();
    map.clear();
    auto hint = map.begin();
    std::string key;
    std::string value;
    for (size_t i = 0; i < count; ++i)
    {
        r.BeginObject(Class::kTextToTextPair);
        r.ReadText(key);
        r.ReadText(value);
        // A key met twice keeps its first value.
        hint = std::next(map.emplace_hint(hint, std::move(key), std::move(value)));
    }
}

void ReadFloatMap(Reader& r, std::map<std::string, float>& map)
{
    r.BeginObject(Class::kTextToFloatMap);
    const size_t count = r.BeginCollection();
    map.clear();
    auto hint = map.begin();
    std::string key;
    for (size_t i = 0; i < count; ++i)
    {
        r.BeginObject(Class::kTextToFloatPair);
        r.ReadText(key);
        const float value = r.ReadFloat();
        hint = std::next(map.emplace_hint(hint, std::move(key), value));
    }
}

void ReadId(Reader& r, PresetDataId& id)
{
    const uint32_t version = r.BeginObject(Class::kPresetDataId);
    if (version > kNewestReadablePresetVersion)
        ThrowVersionTooHigh("PresetDataId", version);

    r.ReadText(id.name);
    if (version >= 1)
    {
        r.ReadText(id.packName);
        id.instrumentId = r.ReadInt32();
    }
    r.ReadText(id.soundDesigner);
    r.ReadText(id.legacyType);
    if (version >= 1)
        ReadTextList(r, id.legacyCharacteristics);
    id.isFactory = r.ReadBool();
    if (version >= 1)
    {
        id.isFavorite = r.ReadBool();
        r.ReadText(id.comment);
        id.timeLastSave = r.ReadUInt64();
        r.ReadText(id.instrumentVersion);
    }
    if (version >= 2)
    {
        id.reservedByte1 = r.ReadUInt8();
        id.reservedByte2 = r.ReadUInt8();
        id.reservedByte3 = r.ReadUInt8();
        id.mode = r.ReadInt32();
    }
    if (version >= 4)
        id.instrumentVariation = r.ReadInt32();
    if (version >= 5)
    {
        const size_t count = r.BeginCollection();
        id.productIds.clear();
        id.productIds.reserve(Reader::GetReservableCount(count, sizeof(int32_t)));
        for (size_t i = 0; i < count; ++i)
            id.productIds.push_back(r.ReadInt32());
        r.ReadText(id.reservedText);
    }
    uint64_t sampleDuration = 0;
    if (version == 6)
        sampleDuration = r.ReadUInt64();
    if (version >= 7)
        ReadTextMap(r, id.metadata);
    if (version == 8 || version == 9)
    {
        std::vector<std::string> dropped;
        ReadTextList(r, dropped);
    }
    int32_t playlistPreset = 0;
    if (version == 9)
        playlistPreset = r.ReadInt32();

    if (version == 0)
        id.packName = id.isFactory ? "Factory" : "User";
    if (version == 6 && sampleDuration != 0)
        id.metadata.emplace("SampleDuration", std::to_string(sampleDuration));
    if (version >= 7)
        PresetMetadata::LoadFields(id);
    if (version == 9)
        id.playlistPreset = playlistPreset;
}

void ReadIdList(Reader& r, std::vector<PresetDataId>& list)
{
    r.BeginObject(Class::kPresetDataIdList);
    const size_t count = r.BeginCollection();
    list.clear();
    list.reserve(Reader::GetReservableCount(count, sizeof(PresetDataId)));
    for (size_t i = 0; i < count; ++i)
        ReadId(r, list.emplace_back());
}

/** The values that class version 0 stores before the header. */
struct VersionZeroValues
{
    uint8_t a = 0;
    uint8_t b = 0;
    uint8_t c = 0;
    int32_t mode = 0;

    void Read(Reader& r)
    {
        a = r.ReadUInt8();
        b = r.ReadUInt8();
        c = r.ReadUInt8();
        mode = r.ReadInt32();
        r.ReadBool(); // no longer used
    }

    void ApplyTo(PresetDataId& id) const
    {
        id.reservedByte2 = a;
        id.reservedByte1 = b;
        id.reservedByte3 = c;
        id.mode = mode <= 0 ? mode : 1;
    }
};

/** std::stof's rule (a leading number suffices; out of range is refused), in the "C" locale. */
bool ParseLeadingFloat(const std::string& text, float& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const int savedErrno = errno;
    errno = 0;
    const float parsed = NumberText::ToFloat(begin, &end);
    const bool accepted = end != begin && errno != ERANGE;
    errno = savedErrno;
    if (accepted)
        value = parsed;
    return accepted;
}

/** Version 0 kept numbers among the data values: those that read as a number become parameters. */
void MoveNumericDataToParameters(PresetData& preset)
{
    std::map<std::string, std::string> remaining;
    for (auto& [name, text] : preset.dataParameters)
    {
        float value = 0.0f;
        if (ParseLeadingFloat(text, value))
            preset.parameters[name] = value;
        else
            remaining.emplace(name, std::move(text));
    }
    preset.dataParameters = std::move(remaining);
}

uint32_t BeginPresetData(Reader& r)
{
    const uint32_t version = r.BeginObject(Class::kPresetData);
    if (version > kNewestReadablePresetVersion)
        ThrowVersionTooHigh("PresetData", version);
    return version;
}

bool IsNaNOrInfinite(float value)
{
    return (std::bit_cast<uint32_t>(value) & 0x7F800000u) == 0x7F800000u;
}
} // namespace

void SavePresetDataToStream(std::ostream& out, PresetData& preset)
{
    for (auto& entry : preset.parameters)
        if (IsNaNOrInfinite(entry.second))
            entry.second = 0.0f;

    Writer w(out);
    w.BeginObject(Class::kPresetData, kPresetDataClassVersion);
    WriteId(w, preset.id);
    WriteIdList(w, preset.children);
    w.BeginObject(Class::kPresetDataIdListList, kContainerClassVersion);
    w.BeginCollection(preset.grandChildren.size(), kContainerClassVersion);
    for (std::vector<PresetDataId>& list : preset.grandChildren)
        WriteIdList(w, list);
    WriteFloatMap(w, preset.parameters);
    WriteTextMap(w, preset.dataParameters);
    w.Close();
}

PresetData& LoadPresetDataFromStream(PresetData& out, std::istream& in)
{
    Reader r(in);
    const uint32_t version = BeginPresetData(r);
    VersionZeroValues zero;
    if (version == 0)
        zero.Read(r);
    ReadId(r, out.id);
    ReadIdList(r, out.children);
    if (version >= 3)
    {
        r.BeginObject(Class::kPresetDataIdListList);
        const size_t count = r.BeginCollection();
        out.grandChildren.clear();
        out.grandChildren.reserve(Reader::GetReservableCount(count, sizeof(std::vector<PresetDataId>)));
        for (size_t i = 0; i < count; ++i)
            ReadIdList(r, out.grandChildren.emplace_back());
    }
    ReadFloatMap(r, out.parameters);
    ReadTextMap(r, out.dataParameters);
    if (version == 0)
    {
        zero.ApplyTo(out.id);
        MoveNumericDataToParameters(out);
    }
    return out;
}

PresetDataId LoadPresetHeaderFromStream(std::istream& in)
{
    Reader r(in);
    const uint32_t version = BeginPresetData(r);
    VersionZeroValues zero;
    if (version == 0)
        zero.Read(r);
    PresetDataParseHelper helper;
    ReadId(r, helper.id);
    if (version == 0)
        zero.ApplyTo(helper.id);
    return helper.id;
}

void SavePresetDataFactoryModified(std::ostream& out, const PresetDataFactoryModified& record)
{
    Writer w(out);
    w.BeginObject(Class::kPresetDataFactoryModified, kPresetDataFactoryModifiedClassVersion);
    w.WriteBool(record.isFavorite);
    w.Close();
}

void LoadPresetDataFactoryModified(std::istream& in, PresetDataFactoryModified& record)
{
    Reader r(in);
    r.BeginObject(Class::kPresetDataFactoryModified);
    record.isFavorite = r.ReadBool();
}

void SaveFilesToImport(std::ostream& out, const std::vector<FileToImport>& files)
{
    Writer w(out);
    w.BeginObject(Class::kFileToImportList, kContainerClassVersion);
    w.BeginCollection(files.size(), kFileToImportClassVersion);
    for (const FileToImport& file : files)
    {
        w.BeginObject(Class::kFileToImport, kFileToImportClassVersion);
        w.WriteText(file.path.string());
        w.WriteText(file.content);
    }
    w.Close();
}

void LoadFilesToImport(std::istream& in, std::vector<FileToImport>& files)
{
    Reader r(in);
    r.BeginObject(Class::kFileToImportList);
    const size_t count = r.BeginCollection();
    files.clear();
    files.reserve(Reader::GetReservableCount(count, sizeof(FileToImport)));
    std::string path;
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t version = r.BeginObject(Class::kFileToImport);
        if (version > kFileToImportClassVersion)
            throw std::runtime_error("FileToImport version " + std::to_string(version) +
                                     " is too high. Can't read files.");
        FileToImport& file = files.emplace_back();
        r.ReadText(path);
        file.path = path;
        r.ReadText(file.content);
    }
}

} // namespace Halvorn::JuceHalvornLib
