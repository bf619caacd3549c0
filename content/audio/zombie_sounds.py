#!/usr/bin/env python3
"""Writes the zombie's state sounds: a low groan, a scream and a wet chewing loop.

Run from this folder: python3 zombie_sounds.py. The output is 16-bit mono PCM WAV at 22050 Hz,
deterministic (seeded noise), so the files only change when this script does.
"""
import math
import random
import struct
import wave

RATE = 22050


def write(name, samples):
    with wave.open(name, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples))


def envelope(x, length, attack, release):
    """Rises over `attack` seconds, falls over the last `release` seconds."""
    if x < attack:
        return x / attack
    if x > length - release:
        return max(0.0, (length - x) / release)
    return 1.0


def groan(length=1.6):
    """A throaty vowel: a wavering low buzz through two formant-like resonances."""
    rng = random.Random(11)
    out, phase, lp = [], 0.0, 0.0
    for i in range(int(length * RATE)):
        x = i / RATE
        pitch = 85.0 + 12.0 * math.sin(2 * math.pi * 0.7 * x) - 15.0 * x / length
        phase += pitch / RATE
        buzz = 2.0 * (phase % 1.0) - 1.0                     # sawtooth: the vocal folds
        buzz += 0.25 * (rng.random() * 2 - 1)                # breath
        lp += 0.08 * (buzz - lp)                             # darken it
        vowel = lp * (0.6 + 0.4 * math.sin(2 * math.pi * 420 * x) * math.sin(2 * math.pi * 3.1 * x))
        out.append(0.7 * vowel * envelope(x, length, 0.15, 0.5))
    return out


def scream(length=1.1):
    """A harsh rising shriek: a bright tone with fast vibrato and a lot of noise."""
    rng = random.Random(23)
    out, phase, hp_prev, hp = [], 0.0, 0.0, 0.0
    for i in range(int(length * RATE)):
        x = i / RATE
        pitch = 520.0 + 380.0 * min(1.0, x / 0.25) + 35.0 * math.sin(2 * math.pi * 9.0 * x)
        phase += pitch / RATE
        tone = math.sin(2 * math.pi * phase) + 0.5 * math.sin(4 * math.pi * phase) + 0.3 * math.sin(6 * math.pi * phase)
        noise = rng.random() * 2 - 1
        hp = 0.9 * (hp + noise - hp_prev)                    # hiss above the tone
        hp_prev = noise
        out.append(0.45 * (0.6 * tone + 0.5 * hp) * envelope(x, length, 0.05, 0.4))
    return out


def chew(length=2.0):
    """Wet bites: short bursts of filtered noise with a low squelch, about three a second."""
    rng = random.Random(37)
    out, lp = [], 0.0
    bites = [0.05 + k * 0.33 + rng.uniform(-0.04, 0.04) for k in range(6)]
    for i in range(int(length * RATE)):
        x = i / RATE
        s = 0.0
        for b in bites:
            d = x - b
            if 0.0 <= d < 0.22:
                s += math.exp(-d * 18.0) * ((rng.random() * 2 - 1) * 0.8 + 0.6 * math.sin(2 * math.pi * (140 - 200 * d) * d))
        lp += 0.3 * (s - lp)
        out.append(0.8 * lp)
    return out


if __name__ == "__main__":
    write("zombie_groan.wav", groan())
    write("zombie_scream.wav", scream())
    write("zombie_chew.wav", chew())
