#!/bin/sh
# Rebuilds every model under content/models from its script, then checks the files.
# Blender and python3-numpy are content tools only, so they are installed here (when missing)
# rather than with the game's packages. Deterministic: the same scripts write the same files.
set -eu
cd "$(dirname "$0")/.."

need=""
command -v blender >/dev/null 2>&1 || need="$need blender"
/usr/bin/python3 -c "import numpy" >/dev/null 2>&1 || need="$need python3-numpy"
# shellcheck disable=SC2086
[ -z "$need" ] || tools/install-packages.sh $need

run() {
    echo "== $1"
    log=$(mktemp)
    if ! blender -b --factory-startup -noaudio -P "content/models/src/$1" >"$log" 2>&1; then
        cat "$log"; rm -f "$log"; echo "make-models: $1 failed" >&2; exit 1
    fi
    # Blender reports a script's exception but still exits 0: look for it.
    if grep -q "^Traceback\|^Error: Python" "$log"; then
        cat "$log"; rm -f "$log"; echo "make-models: $1 failed" >&2; exit 1
    fi
    grep "^wrote \|triangles" "$log" || true
    rm -f "$log"
}

for script in zombie.py arms.py guns.py props.py hospital.py; do
    [ -f "content/models/src/$script" ] && run "$script"
done
/usr/bin/python3 content/models/src/validate.py
