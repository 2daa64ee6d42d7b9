#pragma once

#include <cstddef>
#include <cstdint>

namespace Halvorn::JuceHalvornLib
{

/**
 * The classes that can occur in a preset archive. The first object of each class in an archive is
 * preceded by its preamble (tracking flag and class version); texts, numbers and the list of
 * int32 product ids never have one.
 */
enum class PresetArchiveClass : uint8_t
{
    kPresetData,
    kPresetDataId,
    kPresetDataFactoryModified,
    kFileToImport,
    kTextList,             ///< vector of text
    kPresetDataIdList,     ///< vector of PresetDataId
    kPresetDataIdListList, ///< vector of vector of PresetDataId
    kTextToTextMap,        ///< map text -> text
    kTextToFloatMap,       ///< map text -> float
    kTextToTextPair,       ///< element of kTextToTextMap
    kTextToFloatPair,      ///< element of kTextToFloatMap
    kFileToImportList,     ///< vector of FileToImport
    kCount
};

constexpr size_t kPresetArchiveClassCount = static_cast<size_t>(PresetArchiveClass::kCount);

/** Class versions written by this program (every container and pair: 0). */
constexpr uint32_t kPresetDataClassVersion = 7;
constexpr uint32_t kPresetDataIdClassVersion = 7;
constexpr uint32_t kPresetDataFactoryModifiedClassVersion = 7;
constexpr uint32_t kFileToImportClassVersion = 1;
constexpr uint32_t kContainerClassVersion = 0;

/** The newest class version of PresetData and PresetDataId that can be read. */
constexpr uint32_t kNewestReadablePresetVersion = 9;

/** The archive library version written into every header, and the newest one read. */
constexpr uint32_t kArchiveLibraryVersion = 10;

/** The signature text of every header. */
constexpr const char* kArchiveSignature = "serialization::archive";

} // namespace Halvorn::JuceHalvornLib
