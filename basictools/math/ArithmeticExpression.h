#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Halvorn
{

/**
 * Evaluates one arithmetic formula of the XML data files in a single pass (recursive descent that
 * computes while it reads, in double precision). Names are looked up in a caller-supplied table of
 * double values; any table with find() by std::string_view (allocation-free) or by std::string
 * serves, e.g. DoubleConstantTable or std::map<std::string, double>.
 *
 * Precedence, lowest first: || or; && and; == eq != ne; < lt <= le > gt >= ge; + -;
 * * / % \ ^ M m (one level, left-associative: 2 * 3 ^ 2 = 36); unary + - ! on a single primary.
 * Only the space character is skipped, everywhere (also inside operators and numbers: "1 2" = 12).
 *
 * Errors throw CException with the message, " in expression:\n", the formula and a caret line under
 * the position where reading stopped. Nesting deeper than kMaxDepth (parentheses and unary
 * operators) is refused the same way, so hostile formulas cannot exhaust the stack.
 *
 * The formula text is not owned and must outlive the evaluation. One object belongs to one thread
 * at a time; several threads may evaluate with the same table while nobody changes it.
 */
class ArithmeticExpression
{
public:
    /** Deepest accepted nesting of parentheses and unary operators. */
    static constexpr int kMaxDepth = 128;

    explicit ArithmeticExpression(std::string_view formula) : mText(formula) {}
    ArithmeticExpression(const char* text, size_t length) : mText(text, length) {}

    /** Evaluates the whole formula with `table` as the variables. Throws CException on any error. */
    template <typename Table>
    double Evaluate(const Table& table)
    {
        return EvaluateWith(&table, &LookupIn<Table>);
    }

    /** Evaluates `formula` with `table` as the variables. */
    template <typename Table>
    static double Evaluate(std::string_view formula, const Table& table)
    {
        ArithmeticExpression expression(formula);
        return expression.Evaluate(table);
    }

    /**
     * Reads one constant name from the start of `text` (leading spaces skipped), as a formula
     * would: the name ends at a space or one of ! $ % & ( ) * + - / < = > \ { |, and "${name}"
     * gives the name between the braces. Empty when the text starts with a delimiter.
     */
    static std::string ReadConstantName(std::string_view text);

private:
    using LookupFunction = bool (*)(const void* table, std::string_view name, double& value);

    template <typename Table>
    static bool LookupIn(const void* table, std::string_view name, double& value)
    {
        const Table& typed = *static_cast<const Table*>(table);
        auto found = [&]() {
            if constexpr (requires(const Table& t, std::string_view n) { t.find(n); })
                return typed.find(name);
            else
                return typed.find(std::string(name));
        }();
        if (found == typed.end())
            return false;
        value = found->second;
        return true;
    }

    double EvaluateWith(const void* table, LookupFunction lookup);

    double ParseOr();
    double ParseAnd();
    double ParseEquality();
    double ParseRelational();
    double ParseAdditive();
    double ParseMultiplicative();
    double ParsePrimary();
    double ParseNumber();
    double ParseName();
    double ParseCount();

    /** Consumes `expected`, skipping spaces before each character; fails on the first mismatch. */
    void Expect(std::string_view expected);

    void SkipBlanks();
    bool AtEnd() const { return mPosition >= mText.size(); }
    char Current() const { return mText[mPosition]; }

    /** Where the name at `start` ends, and the name itself (the "${...}" form gives its inner text). */
    static size_t ScanName(std::string_view text, size_t start, std::string_view& name);

    [[noreturn]] void Fail(const std::string& message) const;

    std::string_view mText;
    size_t mPosition = 0;
    int mDepth = 0;
    const void* mTable = nullptr;
    LookupFunction mLookup = nullptr;
};

} // namespace Halvorn
