#include "tables/DetuneTable.h"

#include <cstddef>

namespace Ostrand::FenmarSynth
{
namespace
{

/** value x count: one run of equal entries. */
struct Run
{
    int8_t mValue;
    int8_t mCount;
};

using Row = std::array<int8_t, kDetuneColumns>;

/** Expands the runs of one row; a row whose runs do not add up to 43 columns fails to compile. */
template <std::size_t N>
consteval Row Expand(const Run (&runs)[N])
{
    Row row {};
    int32_t column = 0;
    for (const Run& run : runs)
    {
        for (int32_t i = 0; i < run.mCount; ++i)
        {
            if (column >= kDetuneColumns)
                throw "detune row longer than 43 columns";
            row[column++] = run.mValue;
        }
    }
    if (column != kDetuneColumns)
        throw "detune row shorter than 43 columns";
    return row;
}

/** Row 15 runs from 28 down to 1 one column each, between 29 x 9 and 0 x 6. */
consteval Row ExpandRow15()
{
    Row row {};
    int32_t column = 0;
    for (int32_t i = 0; i < 9; ++i)
        row[column++] = 29;
    for (int32_t v = 28; v >= 1; --v)
        row[column++] = static_cast<int8_t>(v);
    while (column < kDetuneColumns)
        row[column++] = 0;
    return row;
}

constexpr Run kRow1[] = { { 1, 23 }, { 0, 20 } };
constexpr Run kRow2[] = { { 3, 15 }, { 2, 8 }, { 1, 8 }, { 0, 12 } };
constexpr Run kRow3[] = { { 5, 11 }, { 4, 6 }, { 3, 6 }, { 2, 4 }, { 1, 6 }, { 0, 10 } };
constexpr Run kRow4[] = { { 7, 11 }, { 6, 4 }, { 5, 4 }, { 4, 4 }, { 3, 4 }, { 2, 4 }, { 1, 4 }, { 0, 8 } };
constexpr Run kRow5[] = { { 9, 10 }, { 8, 3 }, { 7, 3 }, { 6, 3 }, { 5, 4 },
                          { 4, 3 },  { 3, 3 }, { 2, 3 }, { 1, 3 }, { 0, 8 } };
constexpr Run kRow6[] = { { 11, 9 }, { 10, 3 }, { 9, 3 }, { 8, 2 }, { 7, 3 }, { 6, 3 },
                          { 5, 2 },  { 4, 3 },  { 3, 3 }, { 2, 2 }, { 1, 3 }, { 0, 7 } };
constexpr Run kRow7[] = { { 13, 9 }, { 12, 3 }, { 11, 2 }, { 10, 2 }, { 9, 2 }, { 8, 3 }, { 7, 2 },
                          { 6, 2 },  { 5, 3 },  { 4, 2 },  { 3, 2 },  { 2, 2 }, { 1, 3 }, { 0, 6 } };
constexpr Run kRow8[] = { { 15, 9 }, { 14, 2 }, { 13, 2 }, { 12, 2 }, { 11, 2 }, { 10, 2 }, { 9, 2 }, { 8, 2 },
                          { 7, 2 },  { 6, 2 },  { 5, 2 },  { 4, 2 },  { 3, 1 },  { 2, 2 },  { 1, 2 }, { 0, 7 } };
constexpr Run kRow9[] = { { 17, 9 }, { 16, 2 }, { 15, 2 }, { 14, 1 }, { 13, 2 }, { 12, 2 },
                          { 11, 1 }, { 10, 2 }, { 9, 2 },  { 8, 2 },  { 7, 1 },  { 6, 2 },
                          { 5, 2 },  { 4, 1 },  { 3, 2 },  { 2, 2 },  { 1, 1 },  { 0, 7 } };
constexpr Run kRow10[] = { { 19, 9 }, { 18, 2 }, { 17, 1 }, { 16, 2 }, { 15, 1 }, { 14, 2 }, { 13, 1 },
                           { 12, 2 }, { 11, 1 }, { 10, 2 }, { 9, 1 },  { 8, 2 },  { 7, 1 },  { 6, 2 },
                           { 5, 1 },  { 4, 2 },  { 3, 1 },  { 2, 2 },  { 1, 1 },  { 0, 7 } };
constexpr Run kRow11[] = { { 21, 9 }, { 20, 1 }, { 19, 2 }, { 18, 1 }, { 17, 2 }, { 16, 1 }, { 15, 1 }, { 14, 2 },
                           { 13, 1 }, { 12, 1 }, { 11, 2 }, { 10, 1 }, { 9, 2 },  { 8, 1 },  { 7, 1 },  { 6, 2 },
                           { 5, 1 },  { 4, 1 },  { 3, 2 },  { 2, 1 },  { 1, 2 },  { 0, 6 } };
constexpr Run kRow12[] = { { 23, 9 }, { 22, 1 }, { 21, 2 }, { 20, 1 }, { 19, 1 }, { 18, 1 }, { 17, 2 }, { 16, 1 },
                           { 15, 1 }, { 14, 1 }, { 13, 2 }, { 12, 1 }, { 11, 1 }, { 10, 1 }, { 9, 2 },  { 8, 1 },
                           { 7, 1 },  { 6, 1 },  { 5, 2 },  { 4, 1 },  { 3, 1 },  { 2, 1 },  { 1, 2 },  { 0, 6 } };
constexpr Run kRow13[] = { { 25, 9 }, { 24, 1 }, { 23, 1 }, { 22, 1 }, { 21, 2 }, { 20, 1 }, { 19, 1 },
                           { 18, 1 }, { 17, 1 }, { 16, 1 }, { 15, 2 }, { 14, 1 }, { 13, 1 }, { 12, 1 },
                           { 11, 1 }, { 10, 1 }, { 9, 1 },  { 8, 2 },  { 7, 1 },  { 6, 1 },  { 5, 1 },
                           { 4, 1 },  { 3, 1 },  { 2, 1 },  { 1, 2 },  { 0, 6 } };
constexpr Run kRow14[] = { { 27, 9 }, { 26, 1 }, { 25, 1 }, { 24, 1 }, { 23, 1 }, { 22, 1 }, { 21, 1 },
                           { 20, 1 }, { 19, 1 }, { 18, 2 }, { 17, 1 }, { 16, 1 }, { 15, 1 }, { 14, 1 },
                           { 13, 1 }, { 12, 1 }, { 11, 1 }, { 10, 1 }, { 9, 1 },  { 8, 1 },  { 7, 1 },
                           { 6, 1 },  { 5, 1 },  { 4, 1 },  { 3, 2 },  { 2, 1 },  { 1, 1 },  { 0, 6 } };

} // namespace

constinit const std::array<Row, kDetuneRows> DetuneTable = {
    Expand(kRow1),  Expand(kRow2),  Expand(kRow3),  Expand(kRow4),  Expand(kRow5),
    Expand(kRow6),  Expand(kRow7),  Expand(kRow8),  Expand(kRow9),  Expand(kRow10),
    Expand(kRow11), Expand(kRow12), Expand(kRow13), Expand(kRow14), ExpandRow15(),
};

} // namespace Ostrand::FenmarSynth
