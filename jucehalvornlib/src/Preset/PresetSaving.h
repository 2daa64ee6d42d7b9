#pragma once

#include "Preset/PresetData.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Halvorn::JuceHalvornLib
{

class PresetValidationReport;

/**
 * Free functions around saving presets: writing a preset file into the preset tree or over a
 * given file, the slot summary of multi-part presets, the version stamp of host presets, the name
 * checks of the validation tools and the name helpers of the registration of imported presets.
 *
 * They keep no state. Saving runs on the message thread; the record functions run on any thread,
 * one thread per record. Failures are logged in "preset" and reported by a false result.
 */

/** Validation code: a name holds a character outside the allowed set. */
inline constexpr int32_t kIssueNameCharacters = 30;
/** Validation code: a name refused by the user-name rules (empty, leading/trailing space or dot...). */
inline constexpr int32_t kIssueNameValidity = 31;
/** Validation code: a preset name longer than its instrument allows. */
inline constexpr int32_t kIssueNameLength = 32;

/** The longest bank name that the renaming of an imported bank produces, in bytes, suffix included. */
inline constexpr size_t kMaxRenamedBankLength = 24;

/**
 * Writes `preset` into the preset tree below `folder`: folder / ("Factory" or "User", by the
 * identity's factory flag) / bank / name. Refused, logged ("can not save a preset that has no pack
 * nor preset name : " + identity text), when the name or the bank is not a plain name (empty, a
 * path separator, "." or ".."). A file-system error is logged, not thrown. Message thread.
 */
bool SaveToFile(const PresetData& preset, const std::string& folder);

/**
 * Writes `preset` over the file `path` (a playlist preset, saved in place). Refused, logged, when
 * the name or bank is empty, when `path` is empty ("can not save a preset with an empty path"), or
 * when the file at `path` exists, reads, and holds another preset (its stored name or bank differ
 * from those of `preset`): the file is then left untouched. Message thread.
 */
bool SaveToFileFromFullPath(const PresetData& preset, const std::string& path);

/**
 * Copies the parts' instrument, variation and version into the identity of a multi-part host
 * preset (instrument 1, 50 or 60; others are left alone). A missing part gives 0, -1 and the
 * empty text and is logged at info. Any thread, one per record.
 */
void UpdateSlotSummary(PresetData& preset);

/** The program's build version text (four dot-separated numbers). */
std::string GetProgramBuildVersion();

/**
 * Stamps the program version into a host preset (instrument 60 only): `crVersionFirst` of a
 * factory identity that has none yet, and `crVersionLast` when `stampLast`. Any thread.
 */
void StampInstrumentVersion(int instrumentId, PresetDataId& id, bool stampLast);

/**
 * The name checks of the validation tools: length (code 32, with `checkLength`; 13 characters for
 * instrument 66, 32 otherwise), the user-name rules (code 31) and the allowed characters of the
 * preset name (code 30, " - [PDATA]") and of `fileName` (code 30, " - [DISK]"). Validator's thread.
 */
void CheckNameLengthForInstrument(const PresetData& preset, PresetValidationReport& report, const std::string& fileName,
                                  bool checkLength);

/**
 * `name` without a trailing "_" + digits ("Bass_12" -> "Bass"); unchanged when it does not end
 * that way ("Bass_1a", "Bass_", "Bass"). Any thread.
 */
std::string StripNumericSuffix(const std::string& name);

/**
 * The first bytes of `text`, at most `maxBytes`, ending on a UTF-8 code-point boundary so that a
 * multi-byte character is never split (bytes that are not valid UTF-8 count one by one). Any thread.
 */
std::string CutAtCodePointBoundary(const std::string& text, size_t maxBytes);

/**
 * The n-th renamed form of an imported bank: `base` cut (at a code-point boundary) so that
 * base + "_" + n fits in kMaxRenamedBankLength bytes, then "_" + n. Any thread.
 */
std::string MakeRenamedBankName(const std::string& base, int n);

} // namespace Halvorn::JuceHalvornLib
