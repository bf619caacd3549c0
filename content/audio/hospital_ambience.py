#!/usr/bin/env python3
"""The hospital's dark ambient loop: low drones that beat against each other, a rumble that
swells and settles, the hum and flicker of old fluorescent tubes, and now and then metallic
knocks far off down a corridor (pipes, a trolley, a door), heard through a long reverb.

`make(tmp)` writes a 16-bit stereo WAV into `tmp` and returns {ogg name: wav path}: the drones
and the rumble differ a little between the ears and each knock comes from its own side. The
end is folded over the start, so the loop has no seam. Deterministic: seeded events and noise.
"""
import math
import os
import random

from soundlib import RATE, loop_seamlessly, normalize, read_wav, sox, write_wav

LENGTH = 80.0   # seconds of loop
OVERLAP = 4.0   # seconds folded over the start


def drones(n, detune):
    """Pairs of close low sines: their beating makes the air move."""
    voices = [(41.2, 0.30, 0.031), (41.55 + detune, 0.26, 0.047), (55.0, 0.18, 0.023 + detune * 0.02),
              (82.6 - detune, 0.08, 0.071), (61.7, 0.07, 0.013)]
    out = [0.0] * n
    for freq, amp, lfo in voices:
        w, wl = 2 * math.pi * freq / RATE, 2 * math.pi * lfo / RATE
        for i in range(n):
            out[i] += amp * (0.65 + 0.35 * math.sin(wl * i)) * math.sin(w * i)
    return out


def rumble(n, rng):
    """Brown noise, low-passed twice, swelling over twenty-odd seconds."""
    out, y, lp1, lp2 = [], 0.0, 0.0, 0.0
    ws = 2 * math.pi / (23.0 * RATE)
    for i in range(n):
        y = 0.998 * y + 0.02 * (rng.random() * 2 - 1)
        lp1 += 0.02 * (y - lp1)
        lp2 += 0.02 * (lp1 - lp2)
        out.append(lp2 * 3.5 * (0.55 + 0.45 * math.sin(ws * i)))
    return out


def tubes(n, rng):
    """Mains hum and its harmonics with the buzz of a choke, dipping when a tube flickers."""
    flickers = []
    t = 3.0
    while t < n / RATE:
        flickers.append((t, rng.uniform(0.15, 0.6)))
        t += rng.uniform(6.0, 15.0)
    w = 2 * math.pi * 50.0 / RATE
    out = []
    k = 0
    smooth = 1.0  # the tube's light takes a few milliseconds to change: no clicks
    for i in range(n):
        x = i / RATE
        while k < len(flickers) and x > flickers[k][0] + flickers[k][1]:
            k += 1
        level = 1.0
        if k < len(flickers) and flickers[k][0] <= x:
            level = 0.35 + 0.65 * (math.sin(2 * math.pi * 17.0 * x) > 0.3)
        smooth += 0.004 * (level - smooth)
        hum = 0.05 * math.sin(w * i) + 0.035 * math.sin(2 * w * i) + 0.02 * math.sin(3 * w * i)
        buzz = 0.012 * abs(math.sin(2 * w * i)) ** 8
        out.append(smooth * (hum + buzz))
    return out


def knocks(n, rng):
    """Groups of one to three struck-metal knocks: inharmonic partials decaying fast, each group
    from its own direction. Returns the left and right tracks."""
    left, right = [0.0] * n, [0.0] * n
    t = rng.uniform(2.0, 5.0)
    while t < n / RATE - 2.0:
        f0 = rng.uniform(140.0, 280.0)
        loud = rng.uniform(0.3, 0.8)
        pan = rng.uniform(-0.8, 0.8)
        gains = (math.cos((pan + 1) * math.pi / 4), math.sin((pan + 1) * math.pi / 4))
        for j in range(rng.randint(1, 3)):
            start = int((t + j * rng.uniform(0.25, 0.5)) * RATE)
            for p, (ratio, amp) in enumerate([(1.0, 1.0), (2.76, 0.6), (5.40, 0.35), (8.93, 0.2)]):
                w = 2 * math.pi * f0 * ratio / RATE
                decay = 6.0 + 4.0 * p
                for i in range(int(0.8 * RATE)):
                    if start + i < n:
                        v = loud * amp * math.sin(w * i) * math.exp(-decay * i / RATE)
                        left[start + i] += gains[0] * v
                        right[start + i] += gains[1] * v
        t += rng.uniform(4.0, 12.0)
    return left, right


def far_away(tmp, left, right):
    """Down a long tiled corridor: dulled and drowned in reverb."""
    dry = os.path.join(tmp, "knocks_dry.wav")
    wet = os.path.join(tmp, "knocks_wet.wav")
    write_wav(dry, normalize([v for pair in zip(left, right) for v in pair], 0.9), channels=2)
    sox(dry, wet, "lowpass", 1800, "reverb", 95, 70, 100, 100, 40, 0)
    out, _, _ = read_wav(wet)
    n = len(left)
    l, r = out[0::2][:n], out[1::2][:n]
    return l + [0.0] * (n - len(l)), r + [0.0] * (n - len(r))


def make(tmp):
    rng = random.Random(2027)
    n = int((LENGTH + OVERLAP) * RATE)
    hum = tubes(n, rng)
    distant = far_away(tmp, *knocks(n, rng))
    ears = []
    for side, detune in enumerate((0.0, 0.12)):
        own = random.Random(2027 + side)  # each ear's rumble is its own noise
        mix = [a + b + c + 0.22 * d for a, b, c, d in zip(drones(n, detune), rumble(n, own), hum, distant[side])]
        ears.append(mix)
    top = max(max(abs(v) for v in ear) for ear in ears)
    ears = [loop_seamlessly([v * 0.7 / top for v in ear], RATE, OVERLAP) for ear in ears]
    path = os.path.join(tmp, "hospital_ambience.wav")
    write_wav(path, [v for pair in zip(*ears) for v in pair], channels=2)
    return {"hospital_ambience.ogg": path}
