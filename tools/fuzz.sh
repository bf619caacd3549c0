#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with Debian's clang (everything of ours compiled with
# it, with AddressSanitizer and UndefinedBehaviorSanitizer) and runs each one from seed corpora
# taken from content/ and fuzz/corpus/.
#   tools/fuzz.sh [RUNS [TARGET...]]   RUNS executions per target (default 1000000); targets:
#                                      scene prefab input_script recording prefs navcache sound model
# The targets run one after another. Each runs on ZZ_FUZZ_CORES libFuzzer workers at once
# (default 6, never more than the cores there are) that share one corpus; every worker makes
# its share of RUNS, and the figures add up what all workers executed.
# ZZ_JOBS sets how many compile jobs build the targets (default 8, or fewer cores).
# Crashes, timeouts and out-of-memory inputs land in build-fuzz/crashes/, the figures of each
# run added to build-fuzz/fuzz-report.txt, every worker's log in build-fuzz/logs/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-1000000}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(scene prefab input_script recording prefs navcache sound model)
cores="$(nproc)"
jobs="${ZZ_JOBS:-$((cores < 8 ? cores : 8))}"
workers="${ZZ_FUZZ_CORES:-6}"
[ "$workers" -le "$cores" ] || workers="$cores"
[ "$workers" -ge 1 ] || workers=1

# The fuzz build's own install step: the game's packages and clang with its fuzzer runtime.
mapfile -t packages < <(grep -v -E '^\s*(#|$)' "$here/tools/debian-packages.txt")
"$here/tools/install-packages.sh" "${packages[@]}" clang-14 libclang-rt-14-dev

build="$here/build-fuzz"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZZ_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
cmake --build "$build" --parallel "$jobs" --target zazaredu $(printf 'fuzz_%s ' "${targets[@]}")

# The preference store makes every write durable with fsync: on a disk that is most of an
# execution, so the targets' scratch files go to memory when it can hold them.
tmp_root=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then tmp_root=/dev/shm; fi
tmp="$(mktemp -d "$tmp_root/zz-fuzz.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
export TMPDIR="$tmp" XDG_CACHE_HOME="$tmp/cache"
# Undefined behaviour stops the target like a crash does (by default it is only printed).
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# The longest input of each target. Long inputs make every execution slow (the loader parses
# all of them) without reaching more code: seeds and corpus files above it are left out.
max_len() {
  case "$1" in
    scene) echo 40960 ;;  # every scene but the whole hospital level
    prefs | input_script) echo 16384 ;;
    *) echo 65536 ;;      # models, sounds, recordings and cache files of small levels
  esac
}

seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds" "$build/crashes" "$build/logs"
seed() {  # seed TARGET FILE...
  mkdir -p "$seeds/$1"
  local t="$1" len
  len="$(max_len "$1")"
  shift
  for f in "$@"; do
    if [ -f "$f" ] && [ "$(stat -c %s "$f")" -le "$len" ]; then cp "$f" "$seeds/$t/"; fi
  done
  return 0
}
shopt -s nullglob
seed scene $(ls "$here"/content/scenes/*.json | grep -v '\.input\.json$')
seed prefab $(ls "$here"/content/prefabs/*.json | grep -v '\.material\.json$')
seed input_script "$here"/content/scenes/*.input.json
seed prefs "$here"/fuzz/corpus/prefs/*
seed sound "$here"/content/audio/*.wav "$here"/content/audio/*.ogg "$here"/fuzz/corpus/sound/*
seed model "$here"/fuzz/corpus/model/* "$here"/content/models/*.glb
# Real cache files and a real recording, made by the game itself, and the cache files the
# fuzzer once found crashing or hanging.
for scene in Arena ZombieTest Ward Zazaredu; do
  "$build/app/zazaredu" --headless --scene "$scene" --frames 1 --prefs "$tmp/p.json" >/dev/null
done
seed navcache "$tmp"/cache/zazaredu/navmesh/*.navmesh "$here"/fuzz/corpus/navcache/*
"$build/app/zazaredu" --headless --scene PlayerArena --seconds 3 --input "$here/content/scenes/PlayerArena.input.json" \
  --prefs "$tmp/p.json" --record "$tmp/recording.json" >/dev/null
seed recording "$tmp/recording.json"

# Executions of one worker from its log: the final figure, or the last progress line when it
# stopped at a crash before printing one.
executions() {
  local n
  n=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$1" | grep -o '[0-9]*$' | tail -1 || true)
  [ -n "$n" ] || n=$(grep -o '^#[0-9]*' "$1" | tr -d '#' | tail -1 || true)
  echo "${n:-0}"
}

# Each run adds its figures under a heading of its own.
report="$build/fuzz-report.txt"
{
  echo
  echo "Fuzzing of $(git -C "$here" rev-parse --short HEAD) on $(date -u '+%Y-%m-%d %H:%M UTC'):" \
    "$workers workers a target, $runs executions a target"
} >> "$report"
run_target() {
  local t="$1" work="$build/corpus/$1" len share
  len="$(max_len "$t")"
  share=$(((runs + workers - 1) / workers))
  mkdir -p "$work"
  find "$work" -type f -size +"$len"c -delete
  # The entropic schedule costs more than the scene loader itself with its many features.
  local extra=()
  [ "$t" = scene ] && extra=(-entropic=0)
  local stamp="$tmp/start-$t"
  touch "$stamp"
  local start end pids=() i
  start=$(date +%s)
  for ((i = 0; i < workers; i++)); do
    "$build/fuzz/fuzz_$t" -runs="$share" -max_len="$len" -timeout=20 -rss_limit_mb=2048 -detect_leaks=0 \
      -print_final_stats=1 "${extra[@]}" -artifact_prefix="$build/crashes/$t-" "$work" "$seeds/$t" \
      > "$build/logs/fuzz-$t-$i.log" 2>&1 &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || true; done
  end=$(date +%s)
  local total=0 n found
  for ((i = 0; i < workers; i++)); do
    n=$(executions "$build/logs/fuzz-$t-$i.log")
    total=$((total + n))
  done
  found=$(find "$build/crashes" -maxdepth 1 -name "$t-*" -newer "$stamp" -printf '%f ' || true)
  echo "$t: $total executions in $((end - start)) s on $workers workers (max_len $len)," \
    "found: ${found:-nothing}" | tee -a "$report"
}
for t in "${targets[@]}"; do run_target "$t"; done
echo "Figures in $report; crashes (if any) in $build/crashes/"
