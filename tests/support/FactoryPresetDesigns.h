#pragma once

#include "engine/EnvelopeSet.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

/** The fourteen factory kicks as designs: what a sound designer sets on a fresh INIT kick
    before saving it as a preset. The remake test turns each into its preset file. */
namespace FactoryPresetDesigns
{
    /** A curve point: time in ms from the note start (the last point at the kick's length,
        or any later time, sits at its end), value and tension. */
    struct Point
    {
        float ms, v, c;
    };

    struct Design
    {
        const char* name;                                   ///< the preset name
        float lengthMs;                                     ///< the length knob
        std::vector<Point> pitch;                           ///< Hz
        std::vector<Point> amp;                             ///< 0..1
        std::vector<Point> clickAmp;                        ///< 0..1
        std::vector<Point> dist;                            ///< effect mix 0..1
        std::vector<Point> harm;                            ///< harmonics level 0..1
        const char* click;                                  ///< a factory click
        std::vector<std::pair<const char*, float>> params;  ///< other knobs, plain values
    };

    inline Envelope envelope (int kind, const std::vector<Point>& points, float lengthMs)
    {
        Envelope e { kind, {} };

        for (const auto& p : points)
        {
            EnvelopePoint point;
            point.t = std::min (p.ms / lengthMs, 1.0f);
            point.v = p.v;
            point.c = p.c;
            e.points.push_back (point);
        }

        return e;
    }

    /** The curves of a design; knob curves stay off. */
    inline EnvelopeSet curvesOf (const Design& d)
    {
        EnvelopeSet set;
        set.pitch = envelope (0, d.pitch, d.lengthMs);
        set.amp = envelope (1, d.amp, d.lengthMs);
        set.clickAmp = envelope (1, d.clickAmp, d.lengthMs);
        set.dist = envelope (1, d.dist, d.lengthMs);
        set.harm = envelope (1, d.harm, d.lengthMs);
        return set;
    }

    // Choice indexes of the effect type and of the filter slopes.
    constexpr float soft = 1.0f, hard = 2.0f, tube = 3.0f, fold = 4.0f, analog = 5.0f;
    constexpr float db18 = 1.0f, db24 = 2.0f, db36 = 4.0f;

    constexpr float end = 1.0e6f; // the end of the kick, whatever its length

    /** A flat curve at v. */
    inline std::vector<Point> flat (float v) { return { { 0.0f, v, 0.0f }, { end, v, 0.0f } }; }

    inline const std::vector<Design>& all()
    {
        static const std::vector<Design> designs {
            // A balanced starting point: a clean sweep into a 50 Hz body, a felt beater on top.
            { "Default", 480.0f,
              { { 0, 380, -0.5f }, { 38, 95, -0.4f }, { 170, 55, 0 }, { end, 50, 0 } },
              { { 0, 1, 0.35f }, { 240, 0.75f, 0.5f }, { end, 0, 0 } },
              { { 0, 1, 0.4f }, { 30, 0, 0 }, { end, 0, 0 } },
              flat (1), flat (0),
              "Click 4",
              { { "clickGain", -6 }, { "oscDrive", 0.2f }, { "outGain", -3 } } },

            // The long sub: a short drop from 160 Hz onto a 50 Hz sine that rings for over a second.
            { "808 Kick", 1400.0f,
              { { 0, 160, -0.6f }, { 35, 62, -0.3f }, { 420, 52, 0 }, { end, 48, 0 } },
              { { 0, 1, 0.5f }, { 420, 0.8f, 0.3f }, { 1190, 0.25f, -0.3f }, { end, 0, 0 } },
              { { 0, 0.6f, 0 }, { 14, 0, 0 }, { end, 0, 0 } },
              flat (1), flat (0),
              "Click 8",
              { { "clickGain", -12 }, { "oscDrive", 0.12f }, { "masterLP", 6000 }, { "outGain", -2 } } },

            // Punchy: a fast drop from 520 Hz, a noise tick, gentle saturation, a tight low end.
            { "909 Kick", 380.0f,
              { { 0, 520, -0.55f }, { 19, 140, -0.3f }, { 95, 60, 0 }, { end, 54, 0 } },
              { { 0, 1, 0.5f }, { 95, 0.8f, 0.2f }, { end, 0, 0 } },
              { { 0, 1, 0.5f }, { 30, 0, 0 }, { end, 0, 0 } },
              flat (1), flat (0),
              "Click 2",
              { { "clickGain", -3 }, { "oscDrive", 0.3f }, { "fxType", soft }, { "distAmt", 0.35f },
                { "distGain", -3 }, { "masterHP", 28 }, { "masterHPSlope", db18 }, { "outGain", -4.5f } } },

            // Four to the floor: round body at 52 Hz, papery tick, tube warmth, a lift in the punch.
            { "Quillmere Kicks/House Kick", 420.0f,
              { { 0, 300, -0.45f }, { 30, 82, -0.3f }, { 125, 56, 0 }, { end, 52, 0 } },
              { { 0, 1, 0.45f }, { 190, 0.8f, 0.4f }, { end, 0, 0 } },
              { { 0, 1, 0.4f }, { 25, 0, 0 }, { end, 0, 0 } },
              { { 0, 0.8f, 0 }, { 120, 0.6f, 0 }, { end, 0.4f, 0 } }, flat (0),
              "Click 3",
              { { "clickGain", -8 }, { "fxType", tube }, { "distAmt", 0.3f }, { "punchGain", 2 },
                { "eqShape", 2 }, { "masterHP", 30 }, { "masterHPSlope", db24 }, { "outGain", -4 } } },

            // A harder 909: higher sweep, snap on top, tube drive that eases off in the tail.
            { "Quillmere Kicks/909 Kick", 330.0f,
              { { 0, 700, -0.6f }, { 13, 160, -0.35f }, { 66, 62, 0 }, { end, 56, 0 } },
              { { 0, 1, 0.55f }, { 110, 0.75f, 0.2f }, { end, 0, 0 } },
              { { 0, 1, 0.3f }, { 20, 0, 0 }, { end, 0, 0 } },
              { { 0, 1, 0 }, { 100, 1, -0.3f }, { end, 0.4f, 0 } }, flat (0),
              "Click 5",
              { { "clickGain", -9 }, { "attackGain", 3 }, { "fxType", tube }, { "distAmt", 0.45f },
                { "distGain", -2 }, { "eqShape", 3 }, { "masterHP", 32 }, { "outGain", -5 } } },

            // Tight and deep: low sweep, wood tick, the tail held down so the bass line has room.
            { "Quillmere Kicks/Prog Kick", 300.0f,
              { { 0, 240, -0.5f }, { 27, 70, -0.3f }, { 120, 54, 0 }, { end, 52, 0 } },
              { { 0, 1, 0.3f }, { 105, 0.75f, 0.2f }, { 240, 0.2f, -0.3f }, { end, 0, 0 } },
              { { 0, 1, 0.5f }, { 20, 0, 0 }, { end, 0, 0 } },
              flat (0.7f), flat (0),
              "Click 6",
              { { "clickGain", -10 }, { "fxType", soft }, { "distAmt", 0.2f }, { "tailGain", -4 },
                { "masterHP", 35 }, { "masterHPSlope", db24 }, { "outGain", -4.5f } } },

            // Old drum machine through tape: slow sweep, soft thud, tube, dark top.
            { "Quillmere Kicks/Vintage Kick", 520.0f,
              { { 0, 190, -0.4f }, { 52, 68, -0.2f }, { end, 58, 0 } },
              { { 0, 1, 0.2f }, { 310, 0.5f, 0.2f }, { end, 0, 0 } },
              { { 0, 1, 0.2f }, { 40, 0, 0 }, { end, 0, 0 } },
              flat (0.8f), flat (0),
              "Click 10",
              { { "clickGain", -6 }, { "fxType", tube }, { "distAmt", 0.5f }, { "eqShape", -3 },
                { "masterHP", 25 }, { "masterLP", 3500 }, { "masterLPSlope", db18 }, { "outGain", -8 } } },

            // Mid-forward: second and third harmonics in the attack give it a voice of its own.
            { "Quillmere Kicks/Me Kick", 360.0f,
              { { 0, 420, -0.5f }, { 22, 110, -0.3f }, { 110, 66, 0 }, { end, 62, 0 } },
              { { 0, 1, 0.4f }, { 150, 0.7f, 0.3f }, { end, 0, 0 } },
              { { 0, 1, 0 }, { 15, 0, 0 }, { end, 0, 0 } },
              flat (1),
              { { 0, 0.8f, 0 }, { 110, 0.2f, -0.3f }, { end, 0, 0 } },
              "Click 7",
              { { "clickGain", -12 }, { "oscH2", 0.6f }, { "oscH3", 0.3f }, { "fxType", soft },
                { "distAmt", 0.15f }, { "outGain", -2.5f } } },

            // Short and snappy: a very fast sweep, a sharp snap, a little hard edge.
            { "Quillmere Kicks/Lick Kick", 220.0f,
              { { 0, 900, -0.65f }, { 9, 140, -0.35f }, { 55, 70, 0 }, { end, 64, 0 } },
              { { 0, 1, 0.6f }, { 66, 0.6f, 0.1f }, { end, 0, 0 } },
              { { 0, 1, 0.2f }, { 15, 0, 0 }, { end, 0, 0 } },
              flat (0.5f), flat (0),
              "Click 5",
              { { "clickGain", -4 }, { "fxType", hard }, { "distAmt", 0.25f }, { "distGain", 8 },
                { "masterHP", 40 }, { "outGain", -2 } } },

            // Light on its feet: higher body, thin low end, a bright noise tick, no drive.
            { "Quillmere Kicks/Light Kick", 200.0f,
              { { 0, 500, -0.5f }, { 16, 120, -0.3f }, { 80, 78, 0 }, { end, 74, 0 } },
              { { 0, 0.9f, 0.2f }, { end, 0, 0 } },
              { { 0, 1, 0.5f }, { 14, 0, 0 }, { end, 0, 0 } },
              flat (1), flat (0),
              "Click 1",
              { { "clickGain", -12 }, { "masterHP", 60 }, { "masterHPSlope", db18 }, { "outGain", -2.5f } } },

            // Clipped: hard clipping squares the body off; the top is tamed a little.
            { "Quillmere Kicks/Clippy Kick", 450.0f,
              { { 0, 400, -0.5f }, { 27, 95, -0.3f }, { 135, 55, 0 }, { end, 50, 0 } },
              { { 0, 1, 0.6f }, { 180, 0.75f, -0.5f }, { end, 0, 0 } },
              { { 0, 1, 0.4f }, { 25, 0, 0 }, { end, 0, 0 } },
              flat (1), flat (0),
              "Click 2",
              { { "clickGain", -6 }, { "fxType", hard }, { "distAmt", 0.55f }, { "distGain", 8 },
                { "eqShape", -2 }, { "outGain", -2 } } },

            // A clean sine: a short drop into 52 Hz and nothing but the fundamental.
            { "Quillmere Kicks/Sign Kick", 600.0f,
              { { 0, 140, -0.5f }, { 48, 56, 0 }, { end, 52, 0 } },
              { { 0, 1, 0.4f }, { 420, 0.6f, 0.3f }, { end, 0, 0 } },
              { { 0, 1, 0 }, { 6, 0, 0 }, { end, 0, 0 } },
              flat (1), flat (0),
              "Click 8",
              { { "clickGain", -20 }, { "outGain", -2 } } },

            // Hard dance: a long tonal body that the folder bends into a growl after the punch.
            { "Quillmere Kicks/Wanna Kick", 650.0f,
              { { 0, 600, -0.6f }, { 26, 150, -0.2f }, { 100, 90, 0.2f }, { 325, 62, 0 }, { end, 56, 0 } },
              { { 0, 1, 0.5f }, { 400, 0.85f, 0.3f }, { end, 0, 0 } },
              { { 0, 1, 0.3f }, { 40, 0, 0 }, { end, 0, 0 } },
              { { 0, 0.3f, 0 }, { 50, 1, 0 }, { 390, 1, 0 }, { end, 0.6f, 0 } }, flat (0),
              "Click 11",
              { { "clickGain", -6 }, { "fxType", fold }, { "distAmt", 0.25f }, { "distLP", 5000 },
                { "masterLP", 9000 }, { "outGain", -2 } } },

            // Dusty: analog drive with its noise, a wide noise burst, a dull and narrow band.
            { "Quillmere Kicks/Stoffige Kick", 480.0f,
              { { 0, 260, -0.4f }, { 38, 80, -0.2f }, { end, 55, 0 } },
              { { 0, 1, 0.3f }, { 260, 0.6f, 0.3f }, { end, 0, 0 } },
              { { 0, 1, 0.3f }, { 35, 0, 0 }, { end, 0, 0 } },
              flat (1), flat (0),
              "Click 9",
              { { "clickGain", -9 }, { "oscDrive", 0.25f }, { "fxType", analog }, { "distAmt", 0.25f },
                { "distGain", -9 }, { "eqShape", -4 }, { "masterHP", 35 }, { "masterLP", 5000 },
                { "masterLPSlope", db24 }, { "outGain", -3 } } },
        };

        return designs;
    }
}
