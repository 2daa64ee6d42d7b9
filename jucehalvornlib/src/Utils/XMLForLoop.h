#pragma once

#include "Utils/BasicShared.h"
#include "xml_tools/XmlTools.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Halvorn
{

/**
 * One source of a <for> loop: the string constant `mName` takes the source's values pass after
 * pass (numeric sources optionally also as a double constant). A range runs from `mFirst` towards
 * `mLast` by `mStep` (letters or integers); a list walks `mValues`. Owned by the caller that runs
 * the loop; build thread only.
 */
struct ForSource
{
    ForSource() = default;

    /** A range source; `mNumeric` unless `first` is a single letter. */
    ForSource(std::string name, std::string first, std::string last, bool descending, bool inclusive, int32_t step);

    /** A list source over `values` (which may be empty: such a loop makes no pass). */
    static ForSource MakeList(std::string name, std::vector<std::string> values);

    /**
     * Moves to the next value and updates the constants; true when a value is set for the coming
     * pass, false when the source is exhausted, in which case its constants are removed. The first
     * call defines the string constant and fails with "String constant " + name + " already exists
     * !" (or the plain syntax's overlap message) when the name is in use; with `setDoubleConstants`
     * a numeric source also defines the double constant of the same name. A range ends once its
     * next value would pass the last one, so steps that do not land on it end too. A numeric list
     * value without a number throws when the doubles are set. Throws CException.
     */
    bool Advance(BasicShared& context, bool setDoubleConstants);

    /**
     * Ends the source early: removes the constants it defined (nothing else, even when a constant
     * of the same name exists) and makes further Advance calls return false.
     */
    void Finish(BasicShared& context);

    std::string mName;
    std::string mFirst;
    std::string mLast;
    /** Empty until the first Advance, then the value of the current pass. */
    std::string mCurrent;
    bool mDescending = false;
    /** Whether the range visits mLast. */
    bool mInclusive = true;
    /** At least 1; Advance refuses a range with a smaller step. */
    int32_t mStep = 1;
    bool mNumeric = true;
    /** The items of a list source; empty for a range. */
    std::vector<std::string> mValues;
    /** Position of mCurrent in mValues (lists only). */
    size_t mIndex = 0;

private:
    void Define(BasicShared& context, bool setDoubleConstants, double value);
    bool AdvanceRange(BasicShared& context, bool setDoubleConstants);
    bool AdvanceList(BasicShared& context, bool setDoubleConstants);
    double NumberOf(const std::string& text) const;
    bool FinishAndStop(BasicShared& context);

    bool mIsList = false;
    bool mDone = false;
    bool mStringDefined = false;
    bool mDoubleDefined = false;
};

namespace XMLUtils
{

/**
 * Reads the sources of a <for> element: `src`, `src2`, `src3`... each with `from`/`to` (and
 * `inc`, at least 1) or an `in` list, `inclusive` for all ranges, and an `index` counter source
 * appended last. An empty `in` list is a source without values: the loop makes no pass. Throws
 * CException with the <for> messages (no src, missing bounds, both `in` and bounds, different
 * counts, a step below 1, bounds that are no 32-bit integers) and expression errors.
 * Build thread only; the context's constants are read, not changed.
 */
std::vector<ForSource> ExpandForLoops(const XmlNode* forNode, BasicShared& context);

/**
 * Runs the loop protocol: each pass advances every source in order (all of them), then calls
 * `pass` when all have a value; the loop ends at the first pass where a source is exhausted, or
 * when `pass` returns false. Afterwards, also when something throws, every source still holding
 * its constants is finished, so no loop constant outlives its loop. True when `pass` stopped it.
 */
bool RunForLoop(std::vector<ForSource>& sources, BasicShared& context, bool setDoubleConstants,
                const std::function<bool()>& pass);

} // namespace XMLUtils

} // namespace Halvorn
