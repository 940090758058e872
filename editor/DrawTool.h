#pragma once

/** The tools of the curve editor's draw mode. The number of a tool is what the editor hands to
    PelloryProcessor::applyDrawnWave, so the values are fixed.
*/
enum class DrawTool : int
{
    complex = 0, ///< the sound under the stroke becomes the drawn line
    smooth = 1,  ///< as complex, with the line smoothed and blended in and out
    eraser = 2,  ///< smooths the click layer under the stroke
    fade = 3,    ///< fades the kick in (left to right) or out (right to left) over the stroke
    glue = 4     ///< moves a spot of the waveform in time
};

/** The widest view of the kick, in ms, in which a stroke of the tool may start: 25 for complex,
    100 for smooth, eraser and fade, and 1e9 (no limit) for glue. */
constexpr double drawToolSpanLimitMs (DrawTool tool) noexcept
{
    switch (tool)
    {
        case DrawTool::complex: return 25.0;
        case DrawTool::glue:    return 1.0e9;
        case DrawTool::smooth:
        case DrawTool::eraser:
        case DrawTool::fade:    break;
    }

    return 100.0;
}
