#!/usr/bin/env bash
# Installs what is missing, builds, and runs every benchmark in bench/ against the back-office
# stand-in on loopback (each starts its own, seeded with a count of 100,000 items). Each prints its
# figures with the floor measured in the same run and their ratio. Benchmarks measure: they never
# fail, and the test command does not run them. The whole set runs twice: with the stand-in
# answering at once, and answering 20 ms late as a store's back-office across a WAN (floors at the
# same latency).
#
#   scripts/bench.sh                  # every benchmark, defaults (3 rounds, 100,000 items), at 0 and 20 ms
#   scripts/bench.sh Carga Csv        # only those
#   ZELVO_BENCH_ARGS="--rodadas 5" scripts/bench.sh
#   ZELVO_BENCH_LATENCIAS="0" scripts/bench.sh   # only at once (milliseconds, separated by blanks)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
BUILD_DIR=${ZELVO_BUILD_DIR:-build}
export LC_ALL=${ZELVO_BENCH_LOCALE:-pt_BR.UTF-8}
export QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES="qt.qpa.*=false"

nomes=("$@")
if [ ${#nomes[@]} -eq 0 ]; then
    nomes=(Carga Encerramento Salvamento Zeragem Diario Leitura Pesquisa Csv Transporte EscritaUnica UMemTable)
fi
echo "# Benchmarks — $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(git rev-parse --short HEAD 2>/dev/null || echo '?')"
for latencia in ${ZELVO_BENCH_LATENCIAS:-0 20}; do
    echo
    echo "# The stand-in answering ${latencia} ms late"
    for nome in "${nomes[@]}"; do
        programa="$BUILD_DIR/bench/bench_$nome"
        if [ ! -x "$programa" ]; then
            echo "bench_$nome: not built" >&2
            continue
        fi
        # shellcheck disable=SC2086
        "$programa" ${ZELVO_BENCH_ARGS:-} --latencia "$latencia" || echo "bench_$nome ended with an error" >&2
    done
done
