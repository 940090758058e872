#pragma once

#include <cstdint>
#include <vector>

namespace SampleAnalysis
{
    /** One vertex of a polyline to simplify: a time and a value coordinate.

        The distances are measured in these units as they are, so the scaling of
        the two axes decides what counts as near (curve time against log2 Hz for
        pitch curves, against the plain value for amplitude-like curves).
    */
    struct Pt
    {
        float t = 0.0f;   /**< time coordinate */
        float v = 0.0f;   /**< value coordinate */
    };

    /** Douglas-Peucker reduction of a polyline within a point budget.

        Tries the tolerances epsilon, 1.6 epsilon, 1.6^2 epsilon ... (12 tries) and
        returns the first reduction that keeps at most maxPoints points; when none
        does, the first and last points alone. Fewer than 3 points come back as a copy.

        @param points     the polyline, read only
        @param epsilon    starting tolerance, in the units of the points
        @param maxPoints  largest number of points wanted
        @returns          a subsequence of the input (bit-identical copies, input order)
                          that always holds the first and the last input point
    */
    std::vector<Pt> simplify (const std::vector<Pt>& points, float epsilon, int maxPoints);

    /** One Douglas-Peucker step over the stretch from index a to index b.

        Marks in keep the inner points that lie farther than the tolerance from the
        straight line through points a and b, recursively; the end points themselves are
        not marked here. Distances are to the infinite line (to point a when the end points
        coincide); on equal distances the lowest index wins, and a point exactly at the
        tolerance is dropped.

        @param points     the polyline, read only
        @param a          index of the first end point
        @param b          index of the last end point
        @param tolerance  largest distance at which an inner point may be dropped
        @param keep       one entry per point, set nonzero for every kept point
    */
    void douglasPeucker (const std::vector<Pt>& points, int a, int b, float tolerance, std::vector<std::uint8_t>& keep);
}
