#include "ArithmeticExpression.h"

#include "CException.h"
#include "FileNameFromPath.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace Halvorn
{

namespace
{
constexpr char kBlank = ' ';

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

/** Characters that end a name (besides the blank). */
bool EndsName(char c)
{
    switch (c)
    {
    case kBlank:
    case '!':
    case '$':
    case '%':
    case '&':
    case '(':
    case ')':
    case '*':
    case '+':
    case '-':
    case '/':
    case '<':
    case '=':
    case '>':
    case '\\':
    case '{':
    case '|':
        return true;
    default:
        return false;
    }
}

double Truth(bool value)
{
    return value ? 1.0 : 0.0;
}
} // namespace

double ArithmeticExpression::EvaluateWith(const void* table, LookupFunction lookup)
{
    mTable = table;
    mLookup = lookup;
    mPosition = 0;
    mDepth = 0;
    const double value = ParseOr();
    if (!AtEnd())
        Fail("Unknown character or missing operator");
    return value;
}

void ArithmeticExpression::SkipBlanks()
{
    while (!AtEnd() && Current() == kBlank)
        ++mPosition;
}

void ArithmeticExpression::Fail(const std::string& message) const
{
    std::string text;
    text.reserve(message.size() + 2 * mText.size() + 24);
    text += message;
    text += " in expression:\n";
    text += mText;
    text += '\n';
    text.append(mPosition, kBlank);
    text += "^\n";
    throw CException(text, GetFileNameFromPath(__FILE__, "/", 1), __LINE__);
}

void ArithmeticExpression::Expect(std::string_view expected)
{
    SkipBlanks();
    const size_t start = mPosition;
    for (char wanted : expected)
    {
        SkipBlanks();
        if (AtEnd() || Current() != wanted)
        {
            const size_t stop = std::min(std::max(mPosition, start + 1), mText.size());
            Fail("Unknown operator '" + std::string(mText.substr(start, stop - start)) + "', did you mean '" +
                 std::string(expected) + "' ?");
        }
        ++mPosition;
    }
}

double ArithmeticExpression::ParseOr()
{
    double left = ParseAnd();
    for (;;)
    {
        SkipBlanks();
        if (AtEnd())
            return left;
        const char c = Current();
        if (c == '|')
            Expect("||");
        else if (c == 'o')
            Expect("or");
        else
            return left;
        const double right = ParseAnd();
        left = Truth(left != 0.0 || right != 0.0);
    }
}

double ArithmeticExpression::ParseAnd()
{
    double left = ParseEquality();
    for (;;)
    {
        SkipBlanks();
        if (AtEnd())
            return left;
        const char c = Current();
        if (c == '&')
            Expect("&&");
        else if (c == 'a')
            Expect("and");
        else
            return left;
        const double right = ParseEquality();
        left = Truth(left != 0.0 && right != 0.0);
    }
}

double ArithmeticExpression::ParseEquality()
{
    double left = ParseRelational();
    for (;;)
    {
        SkipBlanks();
        if (AtEnd())
            return left;
        bool equal = true;
        switch (Current())
        {
        case '=':
            Expect("==");
            break;
        case 'e':
            Expect("eq");
            break;
        case '!':
            Expect("!=");
            equal = false;
            break;
        case 'n':
            Expect("ne");
            equal = false;
            break;
        default:
            return left;
        }
        const double right = ParseRelational();
        // "Different" means ordered one way or the other, so NaN compares equal to anything.
        const bool different = left < right || left > right;
        left = Truth(equal ? !different : different);
    }
}

double ArithmeticExpression::ParseRelational()
{
    double left = ParseAdditive();
    for (;;)
    {
        SkipBlanks();
        if (AtEnd())
            return left;
        const char op = Current();
        if (op != '<' && op != '>' && op != 'l' && op != 'g')
            return left;
        ++mPosition;
        SkipBlanks();
        const char next = AtEnd() ? '\0' : Current();
        bool orEqual = false;
        if (op == '<' || op == '>')
        {
            if (next == '=')
            {
                orEqual = true;
                ++mPosition;
            }
        }
        else if (next == 'e' || next == 't')
        {
            orEqual = next == 'e';
            ++mPosition;
        }
        else
        {
            std::string text(1, op);
            if (!AtEnd())
                text += next;
            Fail("Unknown operator '" + text + "', did you mean " + (op == 'l' ? "'lt' or 'le'" : "'gt' or 'ge'") +
                 " ?");
        }
        const bool less = op == '<' || op == 'l';
        const double right = ParseAdditive();
        // With a NaN operand the "less" forms give 0 and the "greater" forms 1.
        if (less)
            left = Truth(orEqual ? left <= right : left < right);
        else
            left = Truth(orEqual ? !(left < right) : !(left <= right));
    }
}

double ArithmeticExpression::ParseAdditive()
{
    double left = ParseMultiplicative();
    for (;;)
    {
        SkipBlanks();
        if (AtEnd())
            return left;
        const char op = Current();
        if (op != '+' && op != '-')
            return left;
        ++mPosition;
        const double right = ParseMultiplicative();
        left = op == '+' ? left + right : left - right;
    }
}

double ArithmeticExpression::ParseMultiplicative()
{
    double left = ParsePrimary();
    for (;;)
    {
        SkipBlanks();
        if (AtEnd())
            return left;
        const char op = Current();
        switch (op)
        {
        case '*':
        case '/':
        case '%':
        case '\\':
        case '^':
        case 'M':
        case 'm':
            break;
        default:
            return left;
        }
        ++mPosition;
        const double right = ParsePrimary();
        switch (op)
        {
        case '*':
            left = left * right;
            break;
        case '/':
            left = left / right;
            break;
        case '%':
            left = std::fmod(left, right);
            break;
        case '\\':
            left = std::floor(left / right);
            break;
        case '^':
            left = std::pow(left, right);
            break;
        case 'M':
            left = left < right ? right : left;
            break;
        default:
            left = right < left ? right : left;
            break;
        }
    }
}

double ArithmeticExpression::ParsePrimary()
{
    SkipBlanks();
    if (AtEnd())
        Fail("Unexpected end");
    if (mDepth >= kMaxDepth)
        Fail("Expression nested too deeply");

    struct DepthGuard
    {
        int& mDepth;
        explicit DepthGuard(int& depth) : mDepth(depth) { ++mDepth; }
        ~DepthGuard() { --mDepth; }
    } guard(mDepth);

    const char c = Current();
    switch (c)
    {
    case '+':
        ++mPosition;
        return ParsePrimary();
    case '-':
        ++mPosition;
        return -ParsePrimary();
    case '!':
        ++mPosition;
        return Truth(ParsePrimary() == 0.0);
    case '(':
    {
        ++mPosition;
        const double value = ParseOr();
        SkipBlanks();
        if (AtEnd() || Current() != ')')
            Fail("Mismatched parentheses");
        ++mPosition;
        return value;
    }
    default:
        break;
    }
    if (IsDigit(c) || c == '.')
        return ParseNumber();
    if (mText.size() - mPosition >= 6 && mText.substr(mPosition, 6) == "count(")
        return ParseCount();
    return ParseName();
}

double ArithmeticExpression::ParseNumber()
{
    double value = 0.0;
    for (; !AtEnd(); ++mPosition)
    {
        const char c = Current();
        if (c == kBlank)
            continue;
        if (!IsDigit(c))
            break;
        value = value * 10.0 + (c - '0');
    }
    if (!AtEnd() && Current() == '.')
    {
        ++mPosition;
        double weight = 0.1;
        for (; !AtEnd(); ++mPosition)
        {
            const char c = Current();
            if (c == kBlank)
                continue;
            if (!IsDigit(c))
                break;
            value += (c - '0') * weight;
            weight *= 0.1;
        }
    }
    return value;
}

double ArithmeticExpression::ParseCount()
{
    const size_t open = mPosition + 5;
    const size_t close = mText.find(')', open + 1);
    if (close == std::string_view::npos)
        Fail("Mismatched parentheses for count().");
    const std::string_view inside = mText.substr(open + 1, close - open - 1);
    mPosition = close + 1;
    if (inside.empty())
        return 0.0;
    size_t commas = 0;
    for (char c : inside)
        commas += c == ',' ? 1 : 0;
    return static_cast<double>(commas + 1);
}

size_t ArithmeticExpression::ScanName(std::string_view text, size_t start, std::string_view& name)
{
    if (text.substr(start, 2) == "${")
    {
        const size_t close = text.find('}', start + 2);
        if (close == std::string_view::npos)
        {
            // Without its brace the rest is the name, but only "${" is consumed.
            name = text.substr(start + 2);
            return start + 2;
        }
        name = text.substr(start + 2, close - start - 2);
        return close + 1;
    }
    size_t end = start;
    while (end < text.size())
    {
        const char c = text[end];
        if ((c == '{' || c == '$') && end > start)
        {
            // A brace or dollar inside a name does not end it: jump to the next closing brace.
            const size_t close = text.find('}', end);
            end = close == std::string_view::npos ? end + 1 : close + 1;
            continue;
        }
        if (EndsName(c))
            break;
        ++end;
    }
    name = text.substr(start, end - start);
    return end;
}

double ArithmeticExpression::ParseName()
{
    SkipBlanks();
    std::string_view name;
    const size_t end = ScanName(mText, mPosition, name);
    if (end == mPosition)
        Fail("Missing operand");
    double value = 0.0;
    if (!mLookup(mTable, name, value))
        Fail("Unknown constant: " + std::string(name));
    mPosition = end;
    return value;
}

std::string ArithmeticExpression::ReadConstantName(std::string_view text)
{
    size_t start = 0;
    while (start < text.size() && text[start] == kBlank)
        ++start;
    std::string_view name;
    ScanName(text, start, name);
    return std::string(name);
}

} // namespace Halvorn
