#include "Utils/XMLForLoop.h"

#include "CException.h"
#include "NumberText.h"
#include "Utils/XMLAttributes.h"
#include "Utils/XMLConstants.h"
#include "math/ArithmeticExpression.h"

#include <cstdlib>
#include <limits>

namespace Halvorn
{

namespace
{
bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSingleLetter(std::string_view text)
{
    return text.size() == 1 && IsAsciiLetter(text[0]);
}

char InCaseOf(char letter, char model)
{
    const bool upper = model >= 'A' && model <= 'Z';
    if (upper && letter >= 'a' && letter <= 'z')
        return static_cast<char>(letter - 'a' + 'A');
    if (!upper && letter >= 'A' && letter <= 'Z')
        return static_cast<char>(letter - 'A' + 'a');
    return letter;
}

/** The numeric test of list items: digits, '-' and '.' only. */
bool LooksNumeric(const std::vector<std::string>& values)
{
    for (const std::string& value : values)
        for (char c : value)
            if (!((c >= '0' && c <= '9') || c == '-' || c == '.'))
                return false;
    return true;
}

std::string_view ValueOf(const XmlAttribute* attribute)
{
    return std::string_view(attribute->value(), attribute->value_size());
}

std::string Quoted(const std::string& name)
{
    return "'" + name + "'";
}

int64_t Magnitude(int64_t value)
{
    return value < 0 ? -value : value;
}
} // namespace

ForSource::ForSource(std::string name, std::string first, std::string last, bool descending, bool inclusive,
                     int32_t step)
    : mName(std::move(name)), mFirst(std::move(first)), mLast(std::move(last)), mDescending(descending),
      mInclusive(inclusive), mStep(step), mNumeric(!IsSingleLetter(mFirst))
{
}

ForSource ForSource::MakeList(std::string name, std::vector<std::string> values)
{
    ForSource source;
    source.mName = std::move(name);
    if (!values.empty())
    {
        source.mFirst = values.front();
        source.mLast = values.back();
    }
    source.mNumeric = LooksNumeric(values);
    source.mValues = std::move(values);
    source.mIsList = true;
    return source;
}

bool ForSource::Advance(BasicShared& context, bool setDoubleConstants)
{
    if (mDone)
        return false;
    return mIsList ? AdvanceList(context, setDoubleConstants) : AdvanceRange(context, setDoubleConstants);
}

void ForSource::Finish(BasicShared& context)
{
    if (mStringDefined)
        context.mStringConstants.erase(mName);
    if (mDoubleDefined)
        context.mDoubleConstants.erase(mName);
    mStringDefined = false;
    mDoubleDefined = false;
    mDone = true;
}

bool ForSource::FinishAndStop(BasicShared& context)
{
    Finish(context);
    return false;
}

void ForSource::Define(BasicShared& context, bool setDoubleConstants, double value)
{
    XMLUtils::AddStringConstant(context, mName, mCurrent, false);
    mStringDefined = true;
    if (!mNumeric || !setDoubleConstants)
        return;
    try
    {
        XMLUtils::AddDoubleConstant(context, mName, false, value);
    }
    catch (...)
    {
        // Leave nothing of a source that could not start.
        context.mStringConstants.erase(mName);
        mStringDefined = false;
        throw;
    }
    mDoubleDefined = true;
}

bool ForSource::AdvanceRange(BasicShared& context, bool setDoubleConstants)
{
    // ExpandForLoops refuses such steps; a source built by hand must not loop forever either.
    if (mStep < 1)
        HALVORN_THROW("<for>: the step of " + mName + " must be at least 1 (it is " + std::to_string(mStep) + ").");
    if (mCurrent.empty())
    {
        mCurrent = mFirst;
        Define(context, setDoubleConstants, mNumeric ? NumberOf(mCurrent) : 0.0);
    }
    else
    {
        if (mCurrent == mLast)
            return FinishAndStop(context);
        const int64_t step = mDescending ? -int64_t(mStep) : int64_t(mStep);
        // Computed wide and compared with the last value, so a step that jumps over it ends the range.
        const int64_t current = mNumeric ? std::stoll(mCurrent) : static_cast<unsigned char>(mCurrent[0]);
        const int64_t last = mNumeric ? std::stoll(mLast) : static_cast<unsigned char>(mLast[0]);
        const int64_t next = current + step;
        if (mDescending ? next < last : next > last)
            return FinishAndStop(context);
        if (mNumeric)
        {
            mCurrent = std::to_string(next);
            context.mStringConstants[mName] = mCurrent;
            mStringDefined = true;
            if (setDoubleConstants)
            {
                context.mDoubleConstants[mName] = static_cast<double>(next);
                mDoubleDefined = true;
            }
        }
        else
        {
            mCurrent[0] = static_cast<char>(next);
            context.mStringConstants[mName] = mCurrent;
            mStringDefined = true;
        }
    }
    if (mInclusive)
        return true;
    if (mCurrent == mLast)
        return FinishAndStop(context);
    return true;
}

bool ForSource::AdvanceList(BasicShared& context, bool setDoubleConstants)
{
    if (mIndex == mValues.size())
        return FinishAndStop(context);
    const bool withDouble = mNumeric && setDoubleConstants;
    if (mCurrent.empty())
    {
        mCurrent = mValues.front();
        Define(context, setDoubleConstants, withDouble ? NumberOf(mCurrent) : 0.0);
        return true;
    }
    ++mIndex;
    if (mIndex == mValues.size())
        return FinishAndStop(context);
    mCurrent = mValues[mIndex];
    context.mStringConstants[mName] = mCurrent;
    mStringDefined = true;
    if (withDouble)
    {
        // Every item is read as a decimal number, like the first one (1.5 stays 1.5).
        context.mDoubleConstants[mName] = NumberOf(mCurrent);
        mDoubleDefined = true;
    }
    return true;
}

double ForSource::NumberOf(const std::string& text) const
{
    char* end = nullptr;
    const double value = NumberText::ToDouble(text.c_str(), &end);
    if (end == text.c_str())
        HALVORN_THROW("<for>: value '" + text + "' of " + mName + " is not a number.");
    return value;
}

namespace XMLUtils
{

std::vector<ForSource> ExpandForLoops(const XmlNode* forNode, BasicShared& context)
{
    std::vector<ForSource> sources;
    int64_t count = -1;
    for (int k = 1;; ++k)
    {
        const std::string suffix = k == 1 ? std::string() : std::to_string(k);
        const std::string sourceName = "src" + suffix;
        const XmlAttribute* sourceAttribute = FindAttribute(forNode, sourceName);
        if (sourceAttribute == nullptr)
            break;
        const std::string name(ValueOf(sourceAttribute));
        const std::string inName = "in" + suffix;
        const std::string fromName = "from" + suffix;
        const std::string toName = "to" + suffix;
        const XmlAttribute* in = FindAttribute(forNode, inName);
        const XmlAttribute* from = FindAttribute(forNode, fromName);
        const XmlAttribute* to = FindAttribute(forNode, toName);

        int64_t sourceCount = 0;
        if (in != nullptr)
        {
            if (from != nullptr || to != nullptr)
            {
                HALVORN_THROW("<for>: " + sourceName + " can't have both " + Quoted(inName) + " and " +
                              Quoted(fromName) + "/" + Quoted(toName) + " for the same src.");
            }
            const std::string text = context.ExpandConstants(ExpandStringConstants(context, ValueOf(in)));
            std::vector<std::string> values;
            SplitString(text, values, ",", false);
            sourceCount = static_cast<int64_t>(values.size());
            sources.push_back(ForSource::MakeList(name, std::move(values)));
        }
        else
        {
            if (from == nullptr || to == nullptr)
            {
                HALVORN_THROW("<for>: " + sourceName + " needs " + Quoted(fromName) + " and " + Quoted(toName) +
                              ", or " + Quoted(inName) + ".");
            }
            const XmlAttribute* inclusiveAttribute = FindAttribute(forNode, "inclusive");
            const bool inclusive =
                inclusiveAttribute == nullptr ||
                ParseBoolWithConstants(ValueOf(inclusiveAttribute), "inclusive", "inclusive", context.mDoubleConstants);
            const std::string incName = "inc" + suffix;
            const int32_t step = ReadIntAttribute(incName, forNode, nullptr, context.mDoubleConstants, 1,
                                                  std::numeric_limits<int32_t>::max());
            // A step below 1 would never reach the last value.
            if (step < 1)
            {
                HALVORN_THROW("<for>: " + sourceName + " needs " + Quoted(incName) + " of at least 1 (it is " +
                              std::to_string(step) + ").");
            }
            const std::string_view fromText = ValueOf(from);
            const std::string_view toText = ValueOf(to);
            if (IsSingleLetter(fromText) && IsSingleLetter(toText))
            {
                const char first = fromText[0];
                const char last = InCaseOf(toText[0], first);
                sources.emplace_back(name, std::string(1, first), std::string(1, last), last < first, inclusive, step);
                sourceCount = Magnitude(int64_t(last) - int64_t(first)) / step + 1;
            }
            else
            {
                const int32_t f = TruncateToInt32(ArithmeticExpression::Evaluate(fromText, context.mDoubleConstants),
                                                  "<for>: " + fromName);
                const int32_t t = TruncateToInt32(ArithmeticExpression::Evaluate(toText, context.mDoubleConstants),
                                                  "<for>: " + toName);
                sources.emplace_back(name, std::to_string(f), std::to_string(t), f > t, inclusive, step);
                sourceCount = Magnitude(int64_t(t) - int64_t(f)) / step + 1;
            }
        }
        if (count >= 1 && sourceCount != count)
        {
            HALVORN_THROW("<for>: All src must have the same number of values (" + std::to_string(sourceCount) +
                          " values for " + name + " conflicts with " + std::to_string(count) + " for previous srcs.");
        }
        count = sourceCount;
    }
    if (sources.empty())
        HALVORN_THROW("<for>: requires at least one src.");

    const XmlAttribute* index = FindAttribute(forNode, "index");
    if (index != nullptr)
        sources.emplace_back(ExpandStringConstants(context, ValueOf(index)), "1", std::to_string(count), false, true,
                             1);
    return sources;
}

bool RunForLoop(std::vector<ForSource>& sources, BasicShared& context, bool setDoubleConstants,
                const std::function<bool()>& pass)
{
    bool stopped = false;
    try
    {
        for (;;)
        {
            bool allSet = true;
            for (ForSource& source : sources)
            {
                const bool set = source.Advance(context, setDoubleConstants);
                allSet = allSet && set;
            }
            if (!allSet)
                break;
            if (!pass())
            {
                stopped = true;
                break;
            }
        }
    }
    catch (...)
    {
        for (ForSource& source : sources)
            source.Finish(context);
        throw;
    }
    for (ForSource& source : sources)
        source.Finish(context);
    return stopped;
}

} // namespace XMLUtils

} // namespace Halvorn
