#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Halvorn::WrapperLib
{

/**
 * The controller's part tables of reserved parameter ids, in two sets: set 0 answers normally, set 1
 * while the current preset load targets the shadow records (load-target mode 1). Each set holds,
 * for each of the 3 parts, the ids of the first (69) and second (34) lists of reserved names, the
 * ids of the 25 reserved internal parameters, and 14 groups of 17 (id, active) pairs. Ids start at
 * -1 (no such parameter), pairs at (0, 0).
 *
 * SwapPartParamTables exchanges one part's tables between the sets, so that what was loaded into
 * the shadow set becomes the live one. Not synchronised: the controller's message thread and the
 * preset loader (during its load bracket) take turns.
 */
class PartParamTables
{
public:
    static constexpr size_t kParts = 3;
    static constexpr size_t kFirstListSize = 69;
    static constexpr size_t kSecondListSize = 34;
    static constexpr size_t kInternalListSize = 25;
    static constexpr size_t kPairGroups = 14;
    static constexpr size_t kPairsPerGroup = 17;
    /** The id of a missing parameter. */
    static constexpr int32_t kNoParam = -1;

    /** One entry of a pair group. */
    struct ParamPair
    {
        uint32_t mId = 0;
        /** Non-zero: the pair takes part in IsIdInPartPairGroups. */
        uint32_t mActive = 0;
    };

    /** The tables of one part. */
    struct PartTables
    {
        PartTables();
        std::array<int32_t, kFirstListSize> mFirstList;
        std::array<int32_t, kSecondListSize> mSecondList;
        std::array<int32_t, kInternalListSize> mInternalList;
        std::array<std::array<ParamPair, kPairsPerGroup>, kPairGroups> mPairGroups {};
    };

    /** One table set and its number (0 or 1). */
    struct TableSet
    {
        std::array<PartTables, kParts> mParts;
        int mSetNumber = 0;
    };

    PartParamTables();

    /** Set 0 or 1 (any other number gives set 0). */
    TableSet& GetSet(int set);
    const TableSet& GetSet(int set) const;

    /** The set the reserved-id lookups use: set 1 for load-target mode 1, else set 0. */
    const TableSet& GetSetForLoadMode(int loadTargetMode) const { return GetSet(loadTargetMode == 1 ? 1 : 0); }

    /** The tables of `part` in `set`; null for a part beyond the tables. */
    PartTables* GetPart(int set, uint32_t part);
    const PartTables* GetPart(int set, uint32_t part) const;

    /**
     * With `swap` true, exchanges all tables of `part` (both id lists, the internal list and the pair
     * groups) between set 0 and set 1; the sets keep their numbers. Nothing otherwise, or for a part
     * beyond the tables.
     */
    void SwapPartParamTables(int part, bool swap);

    /**
     * Whether an active pair of the id's part holds `id`: the part is the id with bit 31 cleared,
     * divided by 1,000,000; the set as for the lookups. False for a part beyond the tables.
     */
    bool IsIdInPartPairGroups(uint32_t id, int loadTargetMode) const;

private:
    std::array<TableSet, 2> mSets;
};

} // namespace Halvorn::WrapperLib
