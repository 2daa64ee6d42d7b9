#include "operators/LevelScaling.h"

#include "tables/LevelScalingCurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ostrand::FenmarSynth
{
namespace
{

const std::array<uint8_t, kLevelScaleCurveSize>& CurveFor(int32_t curve)
{
    return (curve == 1 || curve == 2) ? LevelScaleExpCurve : LevelScaleLinearCurve;
}

bool IsBoost(int32_t curve)
{
    return curve == 2 || curve == 3;
}

/** Table entry for a level g: round(|g - 0.5| * 255), positive at or above 0.5, held to int8. */
int8_t CurveEntry(double g)
{
    const double magnitude = std::fabs(g - 0.5) * 255.0 + 0.5;
    if (g >= 0.5)
        return static_cast<int8_t>(magnitude < 127.0 ? static_cast<int32_t>(magnitude) : 127);
    if (g < 0.5)
        return static_cast<int8_t>(magnitude < 128.0 ? -static_cast<int32_t>(magnitude) : -128);
    return 0; // NaN
}

} // namespace

LevelScaleTable LevelScaling::BuildClassic(int32_t breakPoint, int32_t leftDepth, int32_t rightDepth, int32_t leftCurve,
                                           int32_t rightCurve) noexcept
{
    const int32_t b = (breakPoint + 19) / 3;
    const int32_t dL = (leftDepth * 165) >> 6;
    const int32_t dR = (rightDepth * 165) >> 6;
    const auto& left = CurveFor(leftCurve);
    const auto& right = CurveFor(rightCurve);
    LevelScaleTable table {};
    for (int32_t j = 43; j >= 1; --j)
    {
        int32_t value;
        bool boost;
        if (j < b)
        {
            value = (left[std::min(b - j, kLevelScaleCurveSize - 1)] * dL) >> 8;
            boost = IsBoost(leftCurve);
        }
        else
        {
            value = (right[std::min(j - b, kLevelScaleCurveSize - 1)] * dR) >> 8;
            boost = IsBoost(rightCurve);
        }
        value = std::min(value, 127);
        if (boost)
            value = -value;
        for (int32_t key = 3 * (j - 1); key <= 3 * (j - 1) + 2 && key < kLevelScaleKeys; ++key)
            table[key] = static_cast<int8_t>(value);
    }
    return table;
}

LevelScaleTable LevelScaling::BuildCurve(const LevelScaleCurveData& data) noexcept
{
    constexpr double kStep = 0.007874016;
    const int32_t n = std::clamp(data.mCount, 0, kLevelScalePoints);
    LevelScaleTable table {};
    int32_t position = 0;
    int8_t last = 0;
    double u = 0.0;
    for (int32_t i = 0; i < n && position < kLevelScaleKeys; ++i)
    {
        const double x0 = i == 0 ? 0.0 : data.mX[i - 1];
        const double y0 = i == 0 ? data.mY[0] : data.mY[i - 1];
        const double x1 = data.mX[i];
        const double y1 = data.mY[i];
        if (!(x1 > x0))
            continue;
        double curvature = 0.0;
        double curveSpan = 0.0;
        if (i >= 1 && data.mCurvature[i - 1] != 0.0f)
        {
            curvature = data.mCurvature[i - 1];
            curveSpan = std::exp(curvature) - 1.0;
        }
        while (u < x1 && position < kLevelScaleKeys)
        {
            const double t = (u - x0) / (x1 - x0);
            const double shaped = curveSpan != 0.0 ? (std::exp(curvature * t) - 1.0) / curveSpan : t;
            last = CurveEntry(y0 + (y1 - y0) * shaped);
            table[position++] = last;
            u += kStep;
        }
    }
    while (position < kLevelScaleKeys)
        table[position++] = last;
    return table;
}

LevelScaleCurveData LevelScaling::Parse(const uint8_t* block) noexcept
{
    LevelScaleCurveData data;
    std::memcpy(&data.mCount, block, 4);
    std::memcpy(data.mX.data(), block + 4, sizeof(data.mX));
    std::memcpy(data.mY.data(), block + 4 + sizeof(data.mX), sizeof(data.mY));
    std::memcpy(data.mCurvature.data(), block + 4 + sizeof(data.mX) + sizeof(data.mY), sizeof(data.mCurvature));
    data.mCount = std::clamp(data.mCount, 0, kLevelScalePoints);
    return data;
}

int32_t LevelScaling::KeyIndex(int32_t mode, int32_t keyPitch) noexcept
{
    int32_t i;
    if (mode == kLevelScaleCurve)
        i = keyPitch / (keyPitch < 2048 ? 340 : 341) + 1;
    else
        i = (keyPitch * 3) >> 10;
    return std::clamp(i, 0, kLevelScaleKeys - 1);
}

} // namespace Ostrand::FenmarSynth
