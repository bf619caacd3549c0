#!/usr/bin/env bash
# The sanitizer pass of CI (run by tools/setup.sh test after the normal tests): everything of
# ours built with AddressSanitizer and UndefinedBehaviorSanitizer (GCC), then the tests of the
# executables below and a headless minute of every scene of the build list. Any report fails.
# The subset keeps CI within its time on two cores; the README says which it is.
# ZZ_JOBS sets how many compile and test jobs run at once (default: every core).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${ZZ_JOBS:-$(nproc)}"
build="$here/build-asan"

# Loaders of files from outside, the preference store, navigation and its cache, input, audio,
# models, and the runner with record and replay. The game's own code (AI, player, weapons) runs
# under the sanitizers in the scene minutes below; its unit tests, like the render, ui, physics
# and animation ones, are left to the normal pass: compiling them again would cost the most.
tests=(test_engine_core test_engine_scene test_engine_platform test_engine_navigation test_engine_input
       test_engine_audio test_engine_model test_app)

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZZ_SANITIZE=ON
cmake --build "$build" --parallel "$jobs" --target zazaredu "${tests[@]}"

export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$here/tools/sanitizer-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
labels="$(IFS='|'; echo "^(${tests[*]})\$")"
# Tests that open a window run with leak checks off: the GL driver and X libraries leave their own
# allocations behind and are unloaded before the report, so their leaks cannot be told from ours
# by name. Memory errors and undefined behaviour are still caught there.
windowed='Window|Contexts/|WithSDLsDummyAudio|AWindowedRun'
(cd "$build" && ctest --output-on-failure --parallel "$jobs" --timeout 1200 -L "$labels" -E "$windowed")
(cd "$build" && ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" \
   ctest --output-on-failure --parallel "$jobs" --timeout 1200 -L "$labels" -R "$windowed")

# A headless minute of every scene: the whole game's code under the sanitizers.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mapfile -t scenes < <(grep -o '"name": *"[^"]*"' "$here/content/build.json" | sed 's/.*"\([^"]*\)"$/\1/')
for scene in "${scenes[@]}"; do
  echo "Sanitized headless minute: $scene"
  XDG_CACHE_HOME="$tmp/cache" "$build/app/zazaredu" --headless --scene "$scene" --seconds 60 \
    --prefs "$tmp/prefs-$scene.json" > "$tmp/$scene.log" 2>&1 || { cat "$tmp/$scene.log"; exit 1; }
done
echo "Sanitizer pass: no reports"
