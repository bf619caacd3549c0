#!/usr/bin/env python3
"""The zombie's voices: several takes each of groans, screams, chewing and hit grunts.

Each take differs in pitch, length and texture, so that a wave of zombies does not sound like
copies: a state names the whole set ("audio/zombie_groan_*.ogg") and each source picks a take.
Some takes are synthesised here (a buzzing vocal tract, a shriek, wet bites), the others start
as espeak-ng speech that sox pitches down, distorts and puts in a room.

`make(tmp)` writes 16-bit mono WAVs into `tmp` and returns {ogg name: wav path}; make_sounds.py
encodes them. Deterministic: seeded noise and repeatable sox runs.
"""
import math
import os
import random

from soundlib import RATE, espeak, fade, normalize, read_wav, sox, write_wav


def envelope(x, length, attack, release):
    """Rises over `attack` seconds, falls over the last `release` seconds."""
    if x < attack:
        return x / attack
    if x > length - release:
        return max(0.0, (length - x) / release)
    return 1.0


def groan(seed, length, base, wobble, darkness):
    """A throaty vowel: a wavering low buzz through a moving resonance."""
    rng = random.Random(seed)
    out, phase, lp = [], 0.0, 0.0
    for i in range(int(length * RATE)):
        x = i / RATE
        pitch = base + 0.15 * base * math.sin(2 * math.pi * wobble * x) - 0.18 * base * x / length
        phase += pitch / RATE
        buzz = 2.0 * (phase % 1.0) - 1.0                     # sawtooth: the vocal folds
        buzz += 0.25 * (rng.random() * 2 - 1)                # breath
        lp += darkness * (buzz - lp)                         # darken it
        vowel = lp * (0.6 + 0.4 * math.sin(2 * math.pi * 420 * x) * math.sin(2 * math.pi * 3.1 * x))
        out.append(0.7 * vowel * envelope(x, length, 0.15, 0.5))
    return normalize(out, 0.8)


def scream(seed, length, base, rise, vibrato):
    """A harsh rising shriek: a bright tone with fast vibrato and a lot of hiss."""
    rng = random.Random(seed)
    out, phase, hp_prev, hp = [], 0.0, 0.0, 0.0
    for i in range(int(length * RATE)):
        x = i / RATE
        pitch = base + rise * min(1.0, x / 0.25) + 35.0 * math.sin(2 * math.pi * vibrato * x)
        phase += pitch / RATE
        tone = math.sin(2 * math.pi * phase) + 0.5 * math.sin(4 * math.pi * phase) + 0.3 * math.sin(6 * math.pi * phase)
        noise = rng.random() * 2 - 1
        hp = 0.9 * (hp + noise - hp_prev)                    # hiss above the tone
        hp_prev = noise
        out.append(0.45 * (0.6 * tone + 0.5 * hp) * envelope(x, length, 0.05, 0.4))
    return normalize(out, 0.85)


def chew(seed, length, bites_per_second, squelch):
    """Wet bites: short bursts of filtered noise with a low squelch."""
    rng = random.Random(seed)
    out, lp = [], 0.0
    count = int(length * bites_per_second)
    bites = [0.05 + k / bites_per_second + rng.uniform(-0.04, 0.04) for k in range(count)]
    strength = [rng.uniform(0.6, 1.0) for _ in bites]
    for i in range(int(length * RATE)):
        x = i / RATE
        s = 0.0
        for b, g in zip(bites, strength):
            d = x - b
            if 0.0 <= d < 0.22:
                wet = (rng.random() * 2 - 1) * 0.8 + 0.6 * math.sin(2 * math.pi * (squelch - 200 * d) * d)
                s += g * math.exp(-d * 18.0) * wet
        lp += 0.3 * (s - lp)
        out.append(0.8 * lp)
    return normalize(out, 0.8)


def thud(length, freq, seed):
    """The body of a blow: a falling low sine with a burst of noise at its start."""
    rng = random.Random(seed)
    out = []
    for i in range(int(length * RATE)):
        x = i / RATE
        body = math.sin(2 * math.pi * freq * (1.0 - 0.4 * x / length) * x) * math.exp(-x * 14.0)
        crack = (rng.random() * 2 - 1) * math.exp(-x * 60.0)
        out.append(0.7 * body + 0.4 * crack)
    return out


def spoken(tmp, name, text, voice, speed, pitch, effects):
    """espeak-ng says `text`; sox carries out `effects` (a list of effect arguments)."""
    raw = os.path.join(tmp, name + "_raw.wav")
    out = os.path.join(tmp, name + ".wav")
    espeak(text, raw, voice=voice, speed=speed, pitch=pitch)
    sox(raw, "-r", RATE, "-c", 1, out, *effects)
    samples, _, _ = read_wav(out)
    return samples


def room(wet):
    """A tiled corridor around the voice (the reverb comes last: effects after it lose time)."""
    return ["reverb", wet, 50, 70, 100, 10]


def make(tmp):
    takes = {}

    def put(name, samples):
        path = os.path.join(tmp, name + ".wav")
        write_wav(path, fade(normalize(samples, 0.85), RATE, 0.01, 0.08))
        takes[name + ".ogg"] = path

    # Groans: two synthetic throats, three pitched-down voices of different make.
    put("zombie_groan_1", groan(11, 1.6, 85.0, 0.7, 0.08))
    put("zombie_groan_2", groan(12, 2.3, 66.0, 0.45, 0.05))
    put("zombie_groan_3", spoken(tmp, "g3", "uuuuhhhhrrrrr", "en+m3", 55, 15,
                                 ["pitch", -900, "overdrive", 12, "lowpass", 900, "tremolo", 6, 30, *room(35)]))
    put("zombie_groan_4", spoken(tmp, "g4", "hhaaaoooouuughh", "en+croak", 45, 5,
                                 ["pitch", -1100, "overdrive", 18, "lowpass", 700, "tremolo", 4, 45, *room(50)]))
    put("zombie_groan_5", spoken(tmp, "g5", "ooorrrghh  uuhh", "en+m7", 70, 30,
                                 ["pitch", -700, "overdrive", 8, "lowpass", 1200, "tremolo", 9, 25, *room(25)]))

    # Screams: two synthetic shrieks, two torn voices.
    put("zombie_scream_1", scream(23, 1.1, 520.0, 380.0, 9.0))
    put("zombie_scream_2", scream(24, 1.5, 430.0, 260.0, 6.5))
    put("zombie_scream_3", spoken(tmp, "s3", "aaaaaaaaaaaah", "en+m3", 90, 75,
                                  ["pitch", -300, "overdrive", 28, "gain", -8, "highpass", 250, "tremolo", 11, 20, *room(30)]))
    put("zombie_scream_4", spoken(tmp, "s4", "eeeyaaaaaaagh", "en+croak", 110, 90,
                                  ["pitch", -200, "overdrive", 34, "gain", -8, "highpass", 350, "tremolo", 14, 30, *room(45)]))

    # Chewing: different jaws, paces and wetness.
    put("zombie_chew_1", chew(37, 2.0, 3.0, 140.0))
    put("zombie_chew_2", chew(41, 2.4, 2.4, 110.0))
    put("zombie_chew_3", chew(53, 1.7, 3.8, 170.0))
    put("zombie_chew_4", chew(59, 2.2, 2.8, 95.0))

    # Hit grunts: a short voiced push over the thud of the blow.
    for k, (text, voice, cents, freq) in enumerate(
            [("uh", "en+m3", -800, 70), ("hngh", "en+croak", -1000, 55), ("oof", "en+m7", -600, 85),
             ("agh", "en+m3", -950, 62)], start=1):
        grunt = spoken(tmp, "h%d" % k, text, voice, 220, 20,
                       ["pitch", cents, "overdrive", 15, "lowpass", 1500, *room(15)])
        body = thud(0.35, freq, 70 + k)
        n = max(len(grunt), len(body))
        grunt += [0.0] * (n - len(grunt))
        body += [0.0] * (n - len(body))
        put("zombie_hit_%d" % k, [0.8 * g + 0.6 * b for g, b in zip(grunt, body)])
    return takes
