#!/usr/bin/env python3
"""Known signals the engine's tests decode and play: a 440 Hz sine at half level for one
second (mono, 44.1 kHz) and a short stereo pair of tones (330 Hz left, 550 Hz right) whose
whole periods fit its length, so it loops without a click.

`make(tmp)` writes WAVs into `tmp` and returns {ogg name: wav path}.
"""
import math
import os

from soundlib import write_wav


def make(tmp):
    rate = 44100
    tone = [0.5 * math.sin(2 * math.pi * 440 * i / rate) for i in range(rate)]
    n = rate // 2
    pair = []
    for i in range(n):
        pair += [0.4 * math.sin(2 * math.pi * 330 * i / rate), 0.4 * math.sin(2 * math.pi * 550 * i / rate)]
    out = {}
    for name, samples, channels in [("tone_440", tone, 1), ("loop_pair", pair, 2)]:
        path = os.path.join(tmp, name + ".wav")
        write_wav(path, samples, rate=rate, channels=channels)
        out["test/" + name + ".ogg"] = path
    return out
