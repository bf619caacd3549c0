#!/bin/sh
# Regenerates every sound under content/audio (Ogg Vorbis) from the scripts beside them.
# The tools are content-only, so they are installed here rather than by setup.sh.
set -eu
cd "$(dirname "$0")/.."
missing=""
command -v sox >/dev/null 2>&1 || missing="$missing sox"
command -v espeak-ng >/dev/null 2>&1 || missing="$missing espeak-ng"
command -v oggenc >/dev/null 2>&1 || missing="$missing vorbis-tools"
command -v python3 >/dev/null 2>&1 || missing="$missing python3"
# shellcheck disable=SC2086
[ -z "$missing" ] || tools/install-packages.sh $missing
exec python3 content/audio/make_sounds.py
