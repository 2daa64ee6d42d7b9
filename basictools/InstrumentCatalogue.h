#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Halvorn
{

/**
 * The maker's range of instruments and effect plug-ins, known by row number. Presets, the preset
 * database, controller screens and the sound-designer tools name a product by its row index; the
 * plug-in checks at start-up that the instrument named in its GUI XML is a known row.
 *
 * 105 rows (0 to 104); row 0 is empty and stands for "no product"; this product is row 25
 * ("Fenmar V"). Besides the rows there are two side tables: short display names of a few rows, and
 * the variants of rows that come in several variants. Everything is fixed at static initialisation
 * and read-only afterwards, so any thread may call any function.
 */
class InstrumentCatalogue
{
public:
    /** Number of rows; an index of kRowCount or more is outside the table. */
    static constexpr uint32_t kRowCount = 105;

    /** The kind code of effect plug-ins (the only kind that behaviour depends on). */
    static constexpr int32_t kEffectKind = 9;

    /** One row of the table. */
    struct Row
    {
        const char* mStem;     ///< display name without suffix
        int32_t mEdition;      ///< product generation, 1 for a first edition
        const char* mCodeName; ///< lower-case identifier without separators
        int32_t mKind;         ///< product family, 0 to 10 (0 outside the families, 9 effects)
        const char* mSuffix;   ///< follows the stem in the full name (" V", " " or "")
        const char* mSlug;     ///< lower-case identifier with hyphens, for folder and file names
    };

    /** The variants of a row that comes in several forms. */
    struct Variants
    {
        std::string mParameterName;      ///< the parameter that selects the variant
        std::vector<std::string> mNames; ///< the variants' names
        bool mListedSeparately = false;  ///< each variant is its own entry in product lists
    };

    /** Where a row (or one of its variants) stands in a product list. */
    struct EntryLocation
    {
        int32_t mPosition = 0;
        std::string mName;
    };

    /**
     * The full name: stem + suffix, followed by the edition number (no separator) when
     * `withEdition` is true, the row shows its edition and the edition is 2 or more.
     * Empty for row 0 and for indices outside the table.
     */
    static std::string GetName(uint32_t index, bool withEdition);

    /** The stem name; empty outside the table. */
    static std::string GetStem(uint32_t index);

    /** The first row whose GetName(i, true) equals `name` exactly (case-sensitive); 0 when none. */
    static uint32_t GetIndexFromName(const std::string& name);

    /** The stem of the first row (in index order) whose short name is `text`; `text` itself when none is. */
    static std::string GetStemFromShortName(const std::string& text);

    /** The indices of every effect row, as decimal texts in ascending order. */
    static std::vector<std::string> GetEffectIndices();

    /**
     * The number of entries that the rows named by `rows` (decimal texts; duplicates collapse) make
     * in a product list: one per row, or the number of variants of a row whose variants are
     * listed separately. Throws std::invalid_argument (from std::stoi) for a text that does not
     * start with a number.
     */
    static int32_t CountEntries(const std::vector<std::string>& rows);

    /**
     * The position and name of row `index` in the list that `rows` makes (see CountEntries); for a
     * row whose variants are listed separately, `variant` picks the variant (ignored when out of
     * range). Position 0 and an empty name when `index` is not in the list. Throws like CountEntries.
     */
    static EntryLocation LocateEntry(const std::vector<std::string>& rows, uint32_t index, int32_t variant);

    /** The row at `index`, or null outside the table. */
    static const Row* GetRow(uint32_t index);

    /** Whether the row never shows its edition number in its full name. */
    static bool HidesEdition(uint32_t index);

    /** Row index -> short display name. */
    static const std::map<uint32_t, std::string>& GetShortNames();

    /** Row index -> variants record. */
    static const std::map<uint32_t, Variants>& GetVariants();
};

} // namespace Halvorn
