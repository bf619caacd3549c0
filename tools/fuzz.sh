#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with Debian's clang (everything of ours compiled with
# it, with AddressSanitizer and UndefinedBehaviorSanitizer) and runs each one from seed corpora
# taken from content/ and fuzz/corpus/.
#   tools/fuzz.sh [RUNS [TARGET...]]   RUNS executions per target (default 1000000); targets:
#                                      scene prefab input_script recording prefs navcache sound model
# ZZ_JOBS sets how many compile jobs and fuzzers run at once (default: every core).
# Crashes land in build-fuzz/crashes/, the figures of each run in build-fuzz/fuzz-report.txt.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-1000000}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(scene prefab input_script recording prefs navcache sound model)
jobs="${ZZ_JOBS:-$(nproc)}"

# The fuzz build's own install step: the game's packages and clang with its fuzzer runtime.
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
mapfile -t packages < <(grep -v -E '^\s*(#|$)' "$here/tools/debian-packages.txt")
packages+=(clang-14 libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

build="$here/build-fuzz"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZZ_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
cmake --build "$build" --parallel "$jobs" --target zazaredu $(printf 'fuzz_%s ' "${targets[@]}")

export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null ASAN_OPTIONS=detect_leaks=0
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds" "$build/crashes"
seed() {  # seed TARGET FILE...
  mkdir -p "$seeds/$1"
  local t="$1"
  shift
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$seeds/$t/"; done
  return 0
}
shopt -s nullglob
seed scene $(ls "$here"/content/scenes/*.json | grep -v '\.input\.json$')
seed prefab $(ls "$here"/content/prefabs/*.json | grep -v '\.material\.json$')
seed input_script "$here"/content/scenes/*.input.json
seed prefs "$here"/fuzz/corpus/prefs/*
seed sound "$here"/content/audio/*.wav "$here"/content/audio/*.ogg "$here"/fuzz/corpus/sound/*
seed model "$here"/fuzz/corpus/model/* "$here"/content/models/*.glb
# Real cache files and a real recording, made by the game itself.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
XDG_CACHE_HOME="$tmp/cache" "$build/app/zazaredu" --headless --scene Arena --frames 1 --prefs "$tmp/p.json" >/dev/null
XDG_CACHE_HOME="$tmp/cache" "$build/app/zazaredu" --headless --scene ZombieTest --frames 1 --prefs "$tmp/p.json" >/dev/null
seed navcache "$tmp"/cache/zazaredu/navmesh/*.navmesh
"$build/app/zazaredu" --headless --scene PlayerArena --seconds 3 --input "$here/content/scenes/PlayerArena.input.json" \
  --prefs "$tmp/p.json" --record "$tmp/recording.json" >/dev/null
seed recording "$tmp/recording.json"

report="$build/fuzz-report.txt"
: > "$report"
run_one() {
  local t="$1" work="$build/corpus/$1"
  mkdir -p "$work"
  local start end
  start=$(date +%s)
  # Models and navigation caches are large; everything else stays small.
  local len=65536
  case "$t" in model|navcache|scene) len=1200000 ;; esac
  "$build/fuzz/fuzz_$t" -runs="$runs" -max_len="$len" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$t-" "$work" "$seeds/$t" > "$build/fuzz-$t.log" 2>&1 || true
  end=$(date +%s)
  local execs crashes
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-$t.log" | grep -o '[0-9]*$' || echo "?")
  crashes=$(ls "$build/crashes/" | grep -c "^$t-" || true)
  echo "$t: ${execs:-?} executions in $((end - start)) s, $crashes crash files" | tee -a "$report"
}
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait
echo "Figures in $report; crashes (if any) in $build/crashes/"
