#pragma once

/** The tools of the curve editor's draw mode, by the number a finished stroke is handed to the
    drawn-wave back end with (PelloryProcessor::applyDrawnWave). GLUE strokes go to the curve
    editor's phase glue instead; the back end works any number it does not know as SMOOTH.
*/
enum class StrokeTool : int
{
    complex = 0, ///< what is drawn is what plays
    smooth = 1,  ///< the drawn line smoothed and blended in over a quarter of its length at each end
    eraser = 2,  ///< the click layer under the stroke smoothed; the drawn amplitudes are not used
    fade = 3,    ///< the kick faded in from its start, or out to the click's end
    glue = 4     ///< a spot of the waveform moved in time
};
