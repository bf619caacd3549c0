#!/usr/bin/env python3
"""The player's sounds: a looping heartbeat, three hurt cries and two footsteps.

`make(tmp)` writes 16-bit mono WAVs into `tmp` and returns {ogg name: wav path}; make_sounds.py
encodes them. Deterministic (seeded noise), so the files only change when this script does.
"""
import math
import os
import random

from soundlib import RATE, write_wav


def thump(t, start, freq, length, amp):
    """A low sine whose pitch drops and whose loudness decays: one beat of a heart."""
    x = t - start
    if x < 0 or x > length:
        return 0.0
    pitch = freq * (1.0 - 0.35 * x / length)
    return amp * math.sin(2 * math.pi * pitch * x) * math.exp(-x * 9.0 / length) * min(1.0, x * 400)


def heartbeat():
    n = RATE  # one second, looped by its source: lub ... dub ... rest
    return [thump(i / RATE, 0.0, 58, 0.16, 0.9) + thump(i / RATE, 0.24, 48, 0.14, 0.6) for i in range(n)]


def hurt(seed, base):
    """A short strained cry: a falling voiced tone with breath noise."""
    rnd = random.Random(seed)
    n = int(RATE * 0.45)
    out, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        f = base * (1.25 - 0.5 * t / 0.45)
        phase += 2 * math.pi * f / RATE
        voice = 0.6 * math.sin(phase) + 0.25 * math.sin(2 * phase) + 0.12 * math.sin(3 * phase)
        env = min(1.0, t * 60) * math.exp(-t * 4.5)
        out.append(env * (0.75 * voice + 0.25 * rnd.uniform(-1, 1)))
    return out


def footstep(seed, tone):
    """A dull scuff: low-passed noise with a fast attack and a quick decay."""
    rnd = random.Random(seed)
    n = int(RATE * 0.18)
    out, y = [], 0.0
    for i in range(n):
        t = i / RATE
        y += 0.18 * (rnd.uniform(-1, 1) - y)  # one-pole low pass
        body = 0.4 * math.sin(2 * math.pi * tone * t) * math.exp(-t * 40)
        out.append((2.2 * y + body) * min(1.0, t * 900) * math.exp(-t * 28))
    return out


def make(tmp):
    sounds = {"player_heartbeat": heartbeat()}
    for i, base in enumerate((330, 270, 390), start=1):
        sounds["player_hurt_%d" % i] = hurt(100 + i, base)
    sounds["player_footstep_left"] = footstep(7, 90)
    sounds["player_footstep_right"] = footstep(11, 80)
    takes = {}
    for name, samples in sounds.items():
        path = os.path.join(tmp, name + ".wav")
        write_wav(path, samples)
        takes[name + ".ogg"] = path
    return takes
