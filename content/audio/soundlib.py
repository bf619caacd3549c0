"""Helpers the sound scripts share: 16-bit WAV in and out, sox and espeak-ng runs, Ogg Vorbis
encoding with a fixed stream serial (so the same input gives the same file, byte for byte)
and seamless loops.

Every sox call runs with -R (repeatable) and -D (no dither): both would otherwise bring
randomness into the output.
"""
import array
import math
import os
import subprocess
import wave
import zlib

RATE = 22050


def write_wav(path, samples, rate=RATE, channels=1):
    """`samples` are floats in -1..1, interleaved when `channels` is 2."""
    data = array.array("h", (max(-32767, min(32767, int(round(s * 32767)))) for s in samples))
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data.tobytes())


def read_wav(path):
    """(samples as floats, rate, channels)."""
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2, path
        rate, channels = w.getframerate(), w.getnchannels()
        data = array.array("h")
        data.frombytes(w.readframes(w.getnframes()))
    return [s / 32767.0 for s in data], rate, channels


def sox(*args):
    subprocess.run(["sox", "-R", "-D", *[str(a) for a in args]], check=True)


def espeak(text, out, voice="en+m3", speed=80, pitch=20, amplitude=120):
    subprocess.run(["espeak-ng", "-v", voice, "-s", str(speed), "-p", str(pitch), "-a", str(amplitude),
                    "-w", out, text], check=True)


def encode_ogg(wav_path, ogg_path, quality):
    """Vorbis at the given quality (-1 .. 10) with a serial taken from the file's name."""
    serial = zlib.crc32(os.path.basename(ogg_path).encode()) & 0x7FFFFFFF
    subprocess.run(["oggenc", "-Q", "-s", str(serial), "-q", str(quality), "-o", ogg_path, wav_path], check=True)


def normalize(samples, peak=0.9):
    top = max((abs(s) for s in samples), default=0.0)
    return [s * peak / top for s in samples] if top > 0 else samples


def fade(samples, rate, attack, release):
    n = len(samples)
    a, r = max(1, int(attack * rate)), max(1, int(release * rate))
    return [s * min(1.0, i / a, (n - i) / r) for i, s in enumerate(samples)]


def loop_seamlessly(samples, rate, overlap_seconds):
    """Folds the last `overlap_seconds` over the start with an equal-power crossfade, so the
    end runs on into the beginning without a seam. Returns the shortened loop."""
    f = int(overlap_seconds * rate)
    body, tail = samples[:-f], samples[-f:]
    out = list(body)
    for i in range(f):
        t = i / f
        out[i] = body[i] * math.sin(0.5 * math.pi * t) + tail[i] * math.cos(0.5 * math.pi * t)
    return out
