#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ (or $ZELVO_FUZZ_BUILD_DIR) and runs each one for
# a bounded time on a copy of its seed corpus, failing when any target finds a crash, a sanitizer
# report, a hang or a run out of memory. Installs nothing: scripts/deps.sh brings clang and the
# libFuzzer runtime.
#
#     scripts/fuzz.sh                      # every target, 10 s each (the test command's step)
#     scripts/fuzz.sh --longo 600          # every target, 10 minutes each
#     scripts/fuzz.sh --longo 600 fuzz_ImportaCsv fuzz_Filtro
#
# A finding is left as fuzz-achados/<target>/crash-*, timeout-* or oom-*; reproduce it with
#     build-fuzz/fuzz/<target> fuzz-achados/<target>/<file>
# New inputs of a long run stay in fuzz-achados/<target>/corpus; the checked-in corpus never grows.
set -euo pipefail
cd "$(dirname "$0")/.."

SEGUNDOS=10
if [ "${1:-}" = "--longo" ]; then
    SEGUNDOS=${2:?"--longo takes the seconds per target"}
    shift 2
fi
BUILD_DIR=${ZELVO_FUZZ_BUILD_DIR:-build-fuzz}
ACHADOS=${ZELVO_FUZZ_ACHADOS:-fuzz-achados}
JOBS=${ZELVO_JOBS:-$(nproc)}
[ "$JOBS" -gt 2 ] && JOBS=2

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -DZELVO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS"

ALVOS=("$@")
if [ ${#ALVOS[@]} -eq 0 ]; then
    for f in fuzz/fuzz_*.cpp; do ALVOS+=("$(basename "$f" .cpp)"); done
fi

# Qt's own caches outlive a run on purpose; the leak check would report them, not ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

falhas=()
inicio=$(date +%s)
for alvo in "${ALVOS[@]}"; do
    programa="$BUILD_DIR/fuzz/$alvo"
    [ -x "$programa" ] || { echo "Alvo desconhecido: $alvo" >&2; exit 2; }
    pasta="$ACHADOS/$alvo"
    rm -rf "$pasta"
    mkdir -p "$pasta/corpus"
    cp fuzz/corpus/"$alvo"/* "$pasta/corpus/"
    opcoes=(-max_total_time="$SEGUNDOS" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1
        -artifact_prefix="$pasta/")
    [ -f "fuzz/dicionarios/$alvo.dict" ] && opcoes+=(-dict="fuzz/dicionarios/$alvo.dict")
    echo "== $alvo (${SEGUNDOS}s)"
    if "$programa" "${opcoes[@]}" "$pasta/corpus" >"$pasta/registro.txt" 2>&1; then
        grep -E "^stat::number_of_executed_units|^Done" "$pasta/registro.txt" | tr '\n' ' '
        echo
    else
        falhas+=("$alvo")
        tail -n 60 "$pasta/registro.txt"
    fi
done
echo "Fuzzing: ${#ALVOS[@]} alvos em $(($(date +%s) - inicio)) s"
echo "fuzz: $((${#ALVOS[@]} - ${#falhas[@]})) passed, ${#falhas[@]} failed"
if [ ${#falhas[@]} -gt 0 ]; then
    echo "FALHA em: ${falhas[*]} (achados em $ACHADOS/)" >&2
    exit 1
fi
