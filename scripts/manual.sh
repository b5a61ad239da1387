#!/usr/bin/env bash
# Takes the user's guide's pictures from the program itself: installs what is missing, builds,
# starts a fresh back-office stand-in with its demo data (in a folder of its own, on a port of its
# own), and runs the real program under Xvfb with ZELVO_MANUAL, which walks through the tasks the
# guide shows, saves each picture to docs/manual/imagens/ and writes docs/manual/16-teclas.md from
# the program's key table. Run again, it makes the same pictures from the program as it is now.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/demo-comum.sh
MANUAL="$PWD/docs/manual"
PORTA=${ZELVO_MANUAL_PORTA:-8453}
export LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8

TRABALHO=$(mktemp -d)
encerra() {
    encerra_backoffice
    rm -rf "$TRABALHO"
}
trap encerra EXIT

mkdir -p "$TRABALHO/backoffice" "$TRABALHO/config" "$TRABALHO/data" "$TRABALHO/runtime"
chmod 700 "$TRABALHO/runtime"
inicia_backoffice "$TRABALHO/backoffice" "$TRABALHO/backoffice.log"

# A profile of its own: the stand-in, the demo user signing in by itself, an empty journal.
export XDG_CONFIG_HOME="$TRABALHO/config" XDG_DATA_HOME="$TRABALHO/data" XDG_RUNTIME_DIR="$TRABALHO/runtime"
escreve_perfil_demo

mkdir -p "$MANUAL/imagens"
echo "Taking the guide's pictures under Xvfb into $MANUAL/imagens"
ZELVO_MANUAL="$MANUAL" timeout "${ZELVO_MANUAL_LIMITE:-600}" xvfb-run -a -s "-screen 0 1366x768x24" "$PROGRAMA" 2> "$TRABALHO/programa.log" || {
    cat "$TRABALHO/programa.log" >&2
    echo "The program did not finish the walk." >&2
    exit 1
}
# The pictures the guide names, all made now.
falta=0
for figura in $(grep -oh 'imagens/[A-Za-z0-9._-]*\.png' "$MANUAL"/*.md | sort -u); do
    if [ ! -s "$MANUAL/$figura" ] || [ "$MANUAL/$figura" -ot "$TRABALHO/backoffice.log" ]; then
        echo "Not made: $figura" >&2
        falta=1
    fi
done
grep -v "^QStandardPaths" "$TRABALHO/programa.log" >&2 || true
[ "$falta" = 0 ] && echo "Pictures in $MANUAL/imagens; keys in $MANUAL/16-teclas.md"
exit "$falta"
