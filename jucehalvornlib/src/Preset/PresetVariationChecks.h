#pragma once

#include "Preset/IPresetParamWrapper.h"
#include "Preset/PresetData.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Halvorn::JuceHalvornLib
{

/** One instrument that comes in variations: the parameter that selects one and their names. */
struct InstrumentVariationRow
{
    int32_t mInstrument = 0;
    std::string mParameterName;
    /** One name per variation; their count is the number of variations. */
    std::vector<std::string> mVariationNames;
};

/**
 * Which instruments come in variations and which parameter of a preset selects the variation.
 * The preset identity keeps the selected index because the preset database files presets by
 * variation. Rows are ordered by instrument. Immutable once built: any thread may read it.
 */
class InstrumentVariationTable
{
public:
    /** A table of the given rows (ordered by instrument; a later row of the same instrument is ignored). */
    explicit InstrumentVariationTable(std::vector<InstrumentVariationRow> rows);

    /** The table of the instrument catalogue, built on first use. Any thread. */
    static const InstrumentVariationTable& GetDefault();

    /** The row of `instrument`, or null. Any thread. */
    const InstrumentVariationRow* Find(int32_t instrument) const;

    bool IsEmpty() const { return mRows.empty(); }

    /**
     * The variation index of a normalised parameter value: n * value (single precision) truncated
     * toward zero, kept within [0, n - 1]; 0 when the row has no variations. A NaN gives 0.
     */
    static int32_t IndexFromValue(const InstrumentVariationRow& row, float value);

private:
    std::vector<InstrumentVariationRow> mRows;
};

/** The key prefix of part `part` (1: "_Slot1_", 2: "_Slot2_", otherwise none). */
std::string GetVariationPartPrefix(int part);

/**
 * The variation rule used when a preset is read without a stored variation and whenever one is
 * saved: sets `instrumentVariation` from the preset's own parameter (0 when the instrument has no
 * row or the preset lacks the parameter). For instrument 7 a nonzero variation marks a multi-mode
 * preset (`mode` 1); without a row it is single-mode. Any thread, one per record.
 */
void ApplyInstrumentVariationRule(PresetData& preset,
                                  const InstrumentVariationTable& table = InstrumentVariationTable::GetDefault());

/**
 * Recomputes the stored variation of the preset (part 0) or of part 1 or 2 (its header field and
 * its child's `instrumentVariation`). True, nothing changed, when the table is empty or the part's
 * instrument has no row; false when the preset lacks the selecting parameter. Sound-designer
 * tools; any thread, one per record.
 */
bool UpdateInstrumentVariation(PresetData& preset, int part,
                               const InstrumentVariationTable& table = InstrumentVariationTable::GetDefault());

/**
 * Whether the stored variation of the preset (part 0) or of part 1 or 2 agrees with its
 * parameters. Sound-designer tools; any thread.
 */
bool CheckInstrumentVariation(const PresetData& preset, int part,
                              const InstrumentVariationTable& table = InstrumentVariationTable::GetDefault());

/**
 * (valid, number of variations) of a variation index: an instrument without a row accepts every
 * index (count 0); with a row -1 is refused and any other index must be below the count. Any thread.
 */
std::pair<bool, int32_t>
IsVariationIndexValid(int32_t instrument, int32_t index,
                      const InstrumentVariationTable& table = InstrumentVariationTable::GetDefault());

/**
 * Whether the instruments of this program are recent enough for `preset` of `instrument`: false
 * for instrument 0; for the multi-part host (60) every part's instrument is checked in order and
 * an instrument without a known running version accepts the preset at once; otherwise the
 * preset's own instrument. Versions compare on major then minor. Calls the wrapper's version
 * query: the thread that may use the wrapper.
 */
bool IsPresetVersionSupported(const PresetData& preset, int32_t instrument, IPresetParamWrapper& wrapper);

} // namespace Halvorn::JuceHalvornLib
