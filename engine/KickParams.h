#pragma once

#include <algorithm>
#include <array>
#include <cmath>

/** A plain snapshot of the parameter values the engine reads and of the cached state settings,
    taken once per audio block and for every offline render.

    The member defaults are those of a snapshot built by hand; the processor fills a snapshot from
    its parameters with fromSources().
*/
struct KickParams
{
    /** The longest kick the length knob sets, in ms. */
    static constexpr float longestLengthMs = 3000.0f;

    float length = 600.0f;        ///< kick length in ms
    float pitchOffset = 0.0f;     ///< semitones
    bool keytrack = false;
    int keyHome = 36;             ///< MIDI note at which key tracking plays the designed pitch
    float velocity = 0.5f;        ///< velocity amount 0..1
    float oscH2 = 1.0f;           ///< 0..1
    float oscH3 = 0.0f;           ///< 0..1
    float oscH4 = 0.0f;           ///< 0..1
    float oscDrive = 0.0f;        ///< 0..1, already multiplied by the cached drive scale
    bool driveSoft = false;
    bool synthMode = false;       ///< true for a SYNTHESIS kick
    bool softRetrigger = true;
    float oscGain = 0.0f;         ///< dB
    float oscPhase = 0.0f;        ///< start phase in cycles 0..1
    bool oscOn = true;
    bool clickOn = true;
    float clickGain = 0.0f;       ///< dB
    float clickPitch = 0.0f;      ///< semitones
    float clickStart = 0.0f;      ///< fraction of the click sample
    float clickLength = 1.0f;     ///< fraction of the rest of the click sample
    bool clickSoft = false;
    float clickHP = 20.0f;        ///< Hz
    float clickLP = 20000.0f;     ///< Hz
    bool kickFilter = false;
    float attackGain = 0.0f;      ///< dB
    float punchGain = 0.0f;       ///< dB
    float bodyGain = 0.0f;        ///< dB
    float tailGain = 0.0f;        ///< dB
    bool fxSerial = false;
    int fxType = 0;               ///< 0..5
    bool fxNoise = true;
    float distAmt = 0.3f;         ///< 0..1
    float distGain = 0.0f;        ///< dB
    float distHP = 20.0f;         ///< Hz
    float distLP = 20000.0f;      ///< Hz
    float eqShape = 0.0f;         ///< -1..1
    float masterHP = 20.0f;       ///< Hz
    float masterLP = 20000.0f;    ///< Hz
    int masterHPSlope = 0;        ///< slope index 0..4
    int masterLPSlope = 0;        ///< slope index 0..4
    bool shapeTilt = false;
    float outGain = -2.0f;        ///< dB
    float bendUp = 2.0f;          ///< semitones
    float bendDown = 2.0f;        ///< semitones
    bool legato = false;
    bool porta = false;
    float glide = 50.0f;          ///< ms

    /** The four region gains in dB in the order attack, punch, body, tail. */
    [[nodiscard]] std::array<float, 4> regionGainsDb() const noexcept
    {
        return { attackGain, punchGain, bodyGain, tailGain };
    }

    /** The parameter ids of the four region gains, in the order of regionGainsDb(). */
    static constexpr std::array<const char*, 4> regionGainIds { "attackGain", "punchGain", "bodyGain", "tailGain" };

    /** The kick's length in seconds as the curves are laid out over it: length / 1000, never
        below 10 ms. */
    [[nodiscard]] float lengthSeconds() const noexcept
    {
        return std::max (length / 1000.0f, 0.01f);
    }

    /** The factor 2^(pitchOffset / 12) by which the pitch curve's Hz sound. */
    [[nodiscard]] float pitchFactor() const noexcept
    {
        return std::exp2 (pitchOffset / 12.0f);
    }

    /** The raw values a snapshot is made from: each parameter's current unnormalised value (named
        after its parameter id, defaulting to the parameter's default) and the cached state settings
        (defaulting to the value used when the property is absent).
    */
    struct Sources
    {
        // Parameters, plain values in their own units.
        float length = 600.0f;
        float pitchOffset = 0.0f;
        float keytrack = 0.0f;
        float velocity = 0.5f;
        float oscOn = 1.0f;
        float oscH2 = 1.0f;
        float oscH3 = 0.0f;
        float oscH4 = 0.0f;
        float oscDrive = 0.0f;
        float oscGain = 0.0f;
        float oscPhase = 0.0f;
        float clickOn = 1.0f;
        float clickGain = 0.0f;
        float clickPitch = 0.0f;
        float clickStart = 0.0f;
        float clickLength = 1.0f;
        float clickHP = 20.0f;
        float clickLP = 20000.0f;
        float attackGain = 0.0f;
        float punchGain = 0.0f;
        float bodyGain = 0.0f;
        float tailGain = 0.0f;
        float fxType = 0.0f;
        float fxNoise = 1.0f;
        float distAmt = 0.3f;
        float distGain = 0.0f;
        float distHP = 20.0f;
        float distLP = 20000.0f;
        float outGain = -2.0f;
        float masterHP = 20.0f;
        float masterLP = 17000.0f;
        float masterHPSlope = 0.0f;
        float masterLPSlope = 0.0f;
        float eqShape = 0.0f;
        float bendUp = 2.0f;
        float bendDown = 2.0f;
        float porta = 0.0f;
        float legato = 0.0f;
        float glide = 50.0f;

        // Cached state settings.
        int keyHome = 36;
        float driveScale = 1.0f;
        int driveSoft = 0;
        int importChoice = 0;
        int softRetrigger = 1;
        int clickSoft = 0;
        int kickFilter = 0;
        int fxSerial = 0;
        int shapeTilt = 0;
    };

    /** Builds the snapshot from raw values: switches compare with 0.5, cached switches count as
        on when not 0, choices are truncated toward zero, the drive is scaled by driveScale,
        eqShape is divided by 10, synthMode is importChoice == 1, and a crossed click band
        (clickHP >= clickLP) without the kick filter counts as no click filtering (20..20000 Hz).
    */
    static KickParams fromSources (const Sources& s) noexcept;
};
