#!/usr/bin/env python3
"""Writes the firearms' sounds: a pistol and a rifle shot, the dry click of an empty gun, a
reload, the draw of a gun and the switch between weapons.

Run from anywhere: python3 content/audio/weapon_sounds.py [--out DIR]. The output is 16-bit mono PCM WAV at 22050 Hz,
deterministic (seeded noise), so the files only change when this script does.
"""
import argparse
import math
import os
import random
import struct
import wave

RATE = 22050
OUT = os.path.dirname(os.path.abspath(__file__))


def write(name, samples):
    with wave.open(os.path.join(OUT, name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples))


def shot(seed, length, body_freq, decay, crack):
    """A bang: a burst of noise through a one-pole low-pass, over a falling low thump."""
    rnd = random.Random(seed)
    out, low = [], 0.0
    for i in range(int(RATE * length)):
        t = i / RATE
        noise = rnd.uniform(-1.0, 1.0)
        low += (noise - low) * (0.35 if t < 0.01 else 0.12)
        env = math.exp(-t * decay)
        thump = math.sin(2 * math.pi * body_freq * (1.0 - 0.5 * t / length) * t) * math.exp(-t * decay * 0.6)
        click = noise * math.exp(-t * 400.0) * crack
        out.append(0.85 * (0.7 * low * env + 0.5 * thump + click))
    return out


def click(seed, at, freq, amp, length=0.03):
    """One metallic tick: a short ringing tone with a noise edge, placed at `at` seconds."""
    rnd = random.Random(seed)
    return [(at, [amp * (math.sin(2 * math.pi * freq * (i / RATE)) * 0.6 + rnd.uniform(-0.4, 0.4))
                  * math.exp(-(i / RATE) * 120.0) for i in range(int(RATE * length))])]


def mix(total, *parts):
    out = [0.0] * int(RATE * total)
    for part in parts:
        for at, samples in part:
            start = int(at * RATE)
            for i, s in enumerate(samples):
                if start + i < len(out):
                    out[start + i] += s
    return out


def main():
    global OUT
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=OUT, help="folder to write the sounds into (default: this one)")
    OUT = parser.parse_args().out
    write("pistol_fire.wav", shot(11, 0.35, 110, 14.0, 0.6))
    write("rifle_fire.wav", shot(12, 0.28, 85, 18.0, 0.8))
    write("weapon_empty.wav", mix(0.12, click(21, 0.0, 2400, 0.5)))
    # Magazine out, magazine in, slide: the three sounds of a reload.
    write("weapon_reload.wav", mix(1.3, click(31, 0.1, 900, 0.6, 0.06), click(32, 0.7, 1200, 0.7, 0.05),
                                   click(33, 1.05, 1800, 0.8, 0.05)))
    write("weapon_ready.wav", mix(0.4, click(41, 0.05, 1500, 0.5), click(42, 0.22, 2000, 0.6)))
    write("weapon_switch.wav", mix(0.25, click(51, 0.0, 700, 0.4, 0.08)))


if __name__ == "__main__":
    main()
