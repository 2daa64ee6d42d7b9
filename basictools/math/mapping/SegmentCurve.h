#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace Halvorn::MappingTools::Detail
{

/**
 * Straight lines through N points spread evenly over the positions 0..1 (the point i sits at
 * i / (N - 1)); the time curves of the envelope and mixer knobs. Callers handle the ends (positions
 * outside the open interval) before calling.
 */
template <size_t N>
struct SegmentCurve
{
    static_assert(N >= 2);
    static constexpr int kSegments = int(N) - 1;

    std::array<float, N> points;

    /** Curve value at a position strictly inside 0..1. */
    float MapInside(float position) const
    {
        const float u = float(kSegments) * position;
        const int i = std::min(int(u), kSegments - 1);
        return points[size_t(i)] + (points[size_t(i) + 1] - points[size_t(i)]) * (u - float(i));
    }

    /**
     * Position of a curve value strictly between the first and last points: the segment i with
     * points[i] < value <= points[i + 1] (values up to points[1] fall in segment 0), scaled by
     * `segmentWidth` (1 / (N - 1) as the curve's own constant).
     */
    float UnmapInside(float value, float segmentWidth) const
    {
        const auto upper = std::lower_bound(points.begin() + 1, points.end() - 1, value);
        const size_t i = size_t(upper - points.begin()) - 1;
        return (float(i) + (value - points[i]) / (points[i + 1] - points[i])) * segmentWidth;
    }
};

} // namespace Halvorn::MappingTools::Detail
