#!/usr/bin/env python3
"""Makes Tolvane's factory clicks and the maker's wordmark.

Writes resources/clicks/Click 1.wav .. Click 11.wav (24-bit PCM WAV) and
resources/quillmere-wordmark.png. Everything is synthesised from fixed seeds with
the standard library only, so running this again gives the same bytes:

    python3 scripts/make-factory-content.py

The outputs are committed; the build compiles them into the plug-in.
"""

import math
import os
import random
import struct
import wave
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
TWO_PI = 2.0 * math.pi


# ---------------------------------------------------------------------------
# Small signal helpers

def noise(rng, n):
    return [2.0 * rng.random() - 1.0 for _ in range(n)]


def env_exp(n, rate, tau, attack=0.0):
    """Exponential decay with time constant tau seconds, after a linear attack."""
    out = []
    for i in range(n):
        t = i / rate
        a = min(1.0, t / attack) if attack > 0.0 else 1.0
        out.append(a * math.exp(-t / tau))
    return out


def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def add(*signals):
    n = max(len(s) for s in signals)
    return [sum(s[i] for s in signals if i < len(s)) for i in range(n)]


def scale(a, g):
    return [x * g for x in a]


def one_pole_lp(x, rate, hz):
    k = 1.0 - math.exp(-TWO_PI * hz / rate)
    y, out = 0.0, []
    for v in x:
        y += k * (v - y)
        out.append(y)
    return out


def one_pole_hp(x, rate, hz):
    lp = one_pole_lp(x, rate, hz)
    return [a - b for a, b in zip(x, lp)]


def biquad_bp(x, rate, hz, q):
    """Band pass with 0 dB peak gain (RBJ cookbook)."""
    w = TWO_PI * hz / rate
    alpha = math.sin(w) / (2.0 * q)
    b0, b2 = alpha, -alpha
    a0, a1, a2 = 1.0 + alpha, -2.0 * math.cos(w), 1.0 - alpha
    b0, b2, a1, a2 = b0 / a0, b2 / a0, a1 / a0, a2 / a0
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for v in x:
        y = b0 * v + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, v, y1, y
        out.append(y)
    return out


def mode(n, rate, hz, tau, phase=0.0):
    """A damped sine: one resonance of a struck body."""
    return [math.sin(TWO_PI * hz * i / rate + phase) * math.exp(-i / rate / tau) for i in range(n)]


def sweep(n, rate, hz_start, hz_end, tau_sweep, tau_amp):
    out, phase = [], 0.0
    for i in range(n):
        t = i / rate
        f = hz_end + (hz_start - hz_end) * math.exp(-t / tau_sweep)
        phase += f / rate
        out.append(math.sin(TWO_PI * phase) * math.exp(-t / tau_amp))
    return out


def fade_out(x, rate, ms):
    """Raised-cosine fade over the last ms milliseconds, so every click ends in silence."""
    m = min(len(x), int(rate * ms / 1000.0))
    out = list(x)
    for k in range(m):
        out[len(x) - m + k] *= 0.5 + 0.5 * math.cos(math.pi * (k + 1) / m)
    return out


def normalise(x, peak):
    p = max(abs(v) for v in x)
    return scale(x, peak / p) if p > 0.0 else x


# ---------------------------------------------------------------------------
# The eleven clicks. Each returns (rate, [channel, ...]).

def click_1():
    """Bright white-noise burst, 12 ms."""
    rate, n = 44100, int(44100 * 0.012)
    rng = random.Random(101)
    x = mul(noise(rng, n), env_exp(n, rate, 0.0025, attack=0.0002))
    return rate, [normalise(fade_out(x, rate, 2), 0.9)]


def click_2():
    """High-passed noise tick, very short and airy."""
    rate, n = 44100, int(44100 * 0.008)
    rng = random.Random(202)
    x = one_pole_hp(one_pole_hp(noise(rng, n), rate, 4000), rate, 4000)
    x = mul(x, env_exp(n, rate, 0.0012))
    return rate, [normalise(fade_out(x, rate, 1.5), 0.85)]


def click_3():
    """Band-passed noise tick around 3 kHz: a filtered, papery tick."""
    rate, n = 44100, int(44100 * 0.02)
    rng = random.Random(303)
    x = biquad_bp(noise(rng, n), rate, 3000, 4.0)
    x = mul(x, env_exp(n, rate, 0.004, attack=0.0003))
    return rate, [normalise(fade_out(x, rate, 3), 0.9)]


def click_4():
    """Felt beater: a fast downward sweep with a little felt noise."""
    rate, n = 44100, int(44100 * 0.03)
    rng = random.Random(404)
    body = sweep(n, rate, 1800, 380, 0.003, 0.008)
    felt = mul(one_pole_lp(noise(rng, n), rate, 2500), env_exp(n, rate, 0.002))
    x = add(body, scale(felt, 0.6))
    return rate, [normalise(fade_out(x, rate, 5), 0.9)]


def click_5():
    """Snap: an impulse that rings a high resonance briefly."""
    rate, n = 48000, int(48000 * 0.015)
    rng = random.Random(505)
    impulse = [0.0] * n
    impulse[0], impulse[1] = 1.0, -0.6
    ring = add(biquad_bp(impulse, rate, 5200, 8.0), scale(biquad_bp(impulse, rate, 7600, 10.0), 0.5))
    grit = mul(noise(rng, n), env_exp(n, rate, 0.0006))
    x = add(scale(ring, 6.0), scale(grit, 0.4))
    return rate, [normalise(fade_out(x, rate, 3), 0.95)]


def click_6():
    """Wood block: two damped modes of a small wooden body."""
    rate, n = 44100, int(44100 * 0.025)
    x = add(mode(n, rate, 1240, 0.006), scale(mode(n, rate, 3150, 0.003, 0.7), 0.5))
    return rate, [normalise(fade_out(x, rate, 4), 0.9)]


def click_7():
    """Metallic tick: inharmonic modes that die fast."""
    rate, n = 44100, int(44100 * 0.02)
    x = add(mode(n, rate, 2330, 0.004), scale(mode(n, rate, 3710, 0.003, 1.1), 0.7),
            scale(mode(n, rate, 5930, 0.002, 2.3), 0.5), scale(mode(n, rate, 8170, 0.0015, 0.4), 0.3))
    return rate, [normalise(fade_out(x, rate, 3), 0.85)]


def click_8():
    """Digital click: a few-sample pulse and its rebound, the shortest transient."""
    rate, n = 44100, int(44100 * 0.004)
    x = [0.0] * n
    for i in range(3):
        x[i] = 1.0
    for i in range(3, 9):
        x[i] = -0.45
    x = one_pole_hp(x, rate, 120)
    return rate, [normalise(fade_out(x, rate, 1), 0.95)]


def click_9():
    """Wide stereo noise burst at 48 kHz, the sides decorrelated."""
    rate, n = 48000, int(48000 * 0.018)
    rng_l, rng_r = random.Random(901), random.Random(902)
    e = env_exp(n, rate, 0.003, attack=0.0003)
    left = mul(one_pole_hp(noise(rng_l, n), rate, 1500), e)
    right = mul(one_pole_hp(noise(rng_r, n), rate, 1500), e)
    peak = max(max(abs(v) for v in left), max(abs(v) for v in right))
    return rate, [fade_out(scale(left, 0.85 / peak), rate, 3), fade_out(scale(right, 0.85 / peak), rate, 3)]


def click_10():
    """Soft thud: dark, low-passed noise with a slow attack."""
    rate, n = 44100, int(44100 * 0.04)
    rng = random.Random(1010)
    x = one_pole_lp(one_pole_lp(noise(rng, n), rate, 900), rate, 900)
    x = mul(x, env_exp(n, rate, 0.008, attack=0.002))
    return rate, [normalise(fade_out(x, rate, 8), 0.8)]


def click_11():
    """Layered click, 120 ms, stereo 48 kHz: beater, band-passed noise and a ringing tone."""
    rate, n = 48000, int(48000 * 0.12)
    rng = random.Random(1111)
    beater = sweep(n, rate, 2400, 520, 0.004, 0.012)
    air_l = mul(biquad_bp(noise(rng, n), rate, 4500, 1.5), env_exp(n, rate, 0.006, attack=0.0002))
    air_r = mul(biquad_bp(noise(rng, n), rate, 4700, 1.5), env_exp(n, rate, 0.006, attack=0.0002))
    ring = add(mode(n, rate, 880, 0.035), scale(mode(n, rate, 1760, 0.02, 0.5), 0.4))
    left = add(beater, scale(air_l, 2.5), scale(ring, 0.35))
    right = add(beater, scale(air_r, 2.5), scale(ring, 0.33))
    peak = max(max(abs(v) for v in left), max(abs(v) for v in right))
    return rate, [fade_out(scale(left, 0.9 / peak), rate, 20), fade_out(scale(right, 0.9 / peak), rate, 20)]


CLICKS = [click_1, click_2, click_3, click_4, click_5, click_6, click_7, click_8, click_9, click_10, click_11]


def write_wav24(path, rate, channels):
    n = len(channels[0])
    frames = bytearray()
    for i in range(n):
        for ch in channels:
            v = max(-1.0, min(1.0, ch[i]))
            q = int(round(v * 8388607.0))
            frames += struct.pack("<i", q)[:3]
    with wave.open(path, "wb") as w:
        w.setnchannels(len(channels))
        w.setsampwidth(3)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


# ---------------------------------------------------------------------------
# The wordmark: "QUILLMERE AUDIO" drawn as strokes, anti-aliased by distance.

def arc(cx, cy, rx, ry, a0, a1, steps=24):
    return [(cx + rx * math.cos(a0 + (a1 - a0) * k / steps), cy + ry * math.sin(a0 + (a1 - a0) * k / steps))
            for k in range(steps + 1)]


# Glyphs in a box of width w (em fractions) and height 1, y downwards: (width, [polyline, ...]).
GLYPHS = {
    "Q": (0.86, [arc(0.43, 0.5, 0.43, 0.5, 0, TWO_PI, 48), [(0.56, 0.72), (0.9, 1.06)]]),
    "I": (0.0, [[(0.0, 0.0), (0.0, 1.0)]]),
    "L": (0.56, [[(0.0, 0.0), (0.0, 1.0), (0.56, 1.0)]]),
    "M": (0.86, [[(0.0, 1.0), (0.0, 0.0), (0.43, 0.72), (0.86, 0.0), (0.86, 1.0)]]),
    "E": (0.58, [[(0.58, 0.0), (0.0, 0.0), (0.0, 1.0), (0.58, 1.0)], [(0.0, 0.5), (0.5, 0.5)]]),
    "R": (0.64, [[(0.0, 1.0), (0.0, 0.0), (0.36, 0.0)] + arc(0.36, 0.26, 0.26, 0.26, -math.pi / 2, math.pi / 2, 16)
                 + [(0.0, 0.52)], [(0.3, 0.52), (0.64, 1.0)]]),
    "A": (0.8, [[(0.0, 1.0), (0.4, 0.0), (0.8, 1.0)], [(0.15, 0.64), (0.65, 0.64)]]),
    "D": (0.74, [[(0.0, 0.0), (0.0, 1.0), (0.24, 1.0)] + arc(0.24, 0.5, 0.5, 0.5, math.pi / 2, -math.pi / 2, 32)
                 + [(0.0, 0.0)]]),
    "O": (0.92, [arc(0.46, 0.5, 0.46, 0.5, 0, TWO_PI, 48)]),
    " ": (0.5, []),
}


# U: down the left side, a half circle along the bottom, up the right side.
GLYPHS["U"] = (0.72, [[(0.0, 0.0)] + arc(0.36, 0.64, 0.36, 0.36, math.pi, 0, 24) + [(0.72, 0.0)]])


def layout(text, em, tracking, stroke):
    segments, x = [], stroke
    for ch in text:
        width, lines = GLYPHS[ch]
        for line in lines:
            pts = [(x + px * em, stroke + py * em) for px, py in line]
            segments += list(zip(pts[:-1], pts[1:]))
        x += width * em + tracking
    return segments, x - tracking + stroke


def distance_to_segment(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy
    t = 0.0 if ll == 0.0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / ll))
    qx, qy = ax + t * dx - px, ay + t * dy - py
    return math.sqrt(qx * qx + qy * qy)


def make_wordmark(path):
    em, stroke, tracking = 36.0, 2.2, 14.0
    segments, width = layout("QUILLMERE AUDIO", em, tracking, stroke)
    w, h = int(math.ceil(width)) + 2, int(em * 1.1 + 2 * stroke) + 2
    half = stroke / 2.0
    rows = []
    for y in range(h):
        row = bytearray([0])  # filter type 0
        cy = y + 0.5
        near = [s for s in segments if min(s[0][1], s[1][1]) - stroke - 1 <= cy <= max(s[0][1], s[1][1]) + stroke + 1]
        for x in range(w):
            cx = x + 0.5
            d = min((distance_to_segment(cx, cy, a, b) for a, b in near), default=1e9)
            alpha = max(0.0, min(1.0, half + 0.5 - d))
            row += bytes([240, 240, 240, int(round(alpha * 255))])
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    clicks_dir = os.path.join(ROOT, "clicks")
    os.makedirs(clicks_dir, exist_ok=True)
    for number, make in enumerate(CLICKS, start=1):
        rate, channels = make()
        write_wav24(os.path.join(clicks_dir, "Click %d.wav" % number), rate, channels)
    make_wordmark(os.path.join(ROOT, "quillmere-wordmark.png"))


if __name__ == "__main__":
    main()
