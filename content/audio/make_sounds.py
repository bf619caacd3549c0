#!/usr/bin/env python3
"""Regenerates every sound under content/audio as Ogg Vorbis: the player's and the zombies'
sounds, the hospital ambience and the tests' known signals. Run through tools/make-sounds.sh,
which installs what this needs (sox, espeak-ng, vorbis-tools).

Each script writes WAVs into a scratch folder; this encodes them with oggenc at a fixed stream
serial, so the same scripts give the same files byte for byte.
"""
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import hospital_ambience  # noqa: E402
import player_sounds  # noqa: E402
import test_sounds  # noqa: E402
import zombie_sounds  # noqa: E402
from soundlib import encode_ogg  # noqa: E402

# Vorbis quality by sound: the long ambience is kept small, short voices keep their grit,
# the tests' tones are measured and so are encoded finely.
QUALITY = {"hospital_ambience.ogg": 2, "test/": 6}


def quality(name):
    for prefix, q in QUALITY.items():
        if name.startswith(prefix):
            return q
    return 3


def existing():
    """Every .ogg under this folder: all of them are made here."""
    found = set()
    for folder, _, files in os.walk(HERE):
        found.update(os.path.relpath(os.path.join(folder, f), HERE) for f in files if f.endswith(".ogg"))
    return found


def main():
    tmp = tempfile.mkdtemp(prefix="zz-sounds-")
    stale = existing()
    try:
        for module in (player_sounds, zombie_sounds, hospital_ambience, test_sounds):
            print("%s ..." % module.__name__, flush=True)
            for name, wav in sorted(module.make(tmp).items()):
                ogg = os.path.join(HERE, name)
                os.makedirs(os.path.dirname(ogg), exist_ok=True)
                encode_ogg(wav, ogg, quality(name))
                stale.discard(name)
                print("  %-32s %8d bytes" % (name, os.path.getsize(ogg)), flush=True)
    finally:
        shutil.rmtree(tmp)
    # A take a script no longer makes would still join its set ("zombie_groan_*.ogg").
    for name in sorted(stale):
        os.remove(os.path.join(HERE, name))
        print("  removed %s" % name)


if __name__ == "__main__":
    main()
