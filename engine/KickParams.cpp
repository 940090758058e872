/*
 * Turns raw parameter values and cached settings into one self-contained snapshot, converting them
 * field by field and settling the click band last, because that depends on three converted fields
 * together.
 */
#include "engine/KickParams.h"

KickParams KickParams::fromSources (const Sources& s) noexcept
{
    // Exactly 0.5 reads as off, and so does a NaN, for which the comparison is false.
    const auto on = [] (float v) { return v > 0.5f; };

    KickParams p;
    p.length = s.length;
    p.pitchOffset = s.pitchOffset;
    p.keytrack = on (s.keytrack);
    p.keyHome = s.keyHome;
    p.velocity = s.velocity;
    p.oscH2 = s.oscH2;
    p.oscH3 = s.oscH3;
    p.oscH4 = s.oscH4;
    p.oscDrive = s.oscDrive * s.driveScale;
    p.driveSoft = s.driveSoft != 0;
    // Every choice other than 1 gives false, not just 0.
    p.synthMode = s.importChoice == 1;
    p.softRetrigger = s.softRetrigger != 0;
    p.oscGain = s.oscGain;
    p.oscPhase = s.oscPhase;
    p.oscOn = on (s.oscOn);
    p.clickOn = on (s.clickOn);
    p.clickGain = s.clickGain;
    p.clickPitch = s.clickPitch;
    p.clickStart = s.clickStart;
    p.clickLength = s.clickLength;
    p.clickSoft = s.clickSoft != 0;
    p.clickHP = s.clickHP;
    p.clickLP = s.clickLP;
    p.kickFilter = s.kickFilter != 0;
    p.attackGain = s.attackGain;
    p.punchGain = s.punchGain;
    p.bodyGain = s.bodyGain;
    p.tailGain = s.tailGain;
    p.fxSerial = s.fxSerial != 0;
    p.fxType = (int) s.fxType;
    p.fxNoise = on (s.fxNoise);
    p.distAmt = s.distAmt;
    p.distGain = s.distGain;
    p.distHP = s.distHP;
    p.distLP = s.distLP;
    // A raw value of 5 becomes 0.5, and -10 becomes -1.
    p.eqShape = s.eqShape / 10.0f;
    p.masterHP = s.masterHP;
    p.masterLP = s.masterLP;
    p.masterHPSlope = (int) s.masterHPSlope;
    p.masterLPSlope = (int) s.masterLPSlope;
    p.shapeTilt = s.shapeTilt != 0;
    p.outGain = s.outGain;
    p.bendUp = s.bendUp;
    p.bendDown = s.bendDown;
    p.legato = on (s.legato);
    p.porta = on (s.porta);
    p.glide = s.glide;

    // Equal cutoffs count as crossed, so 500/500 Hz becomes 20/20000 Hz. With the kick filter on,
    // even a crossed pair passes through unchanged. Only the snapshot is altered; the sources keep
    // their values.
    if (! p.kickFilter && p.clickHP >= p.clickLP)
    {
        p.clickHP = 20.0f;
        p.clickLP = 20000.0f;
    }

    return p;
}
