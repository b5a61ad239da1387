#!/usr/bin/env bash
# Installs what is missing, builds, starts the local back-office stand-in (unless one already
# answers on port 8443) and runs the program against it with a demo settings profile of its own:
# the stand-in's address and certificate authority, and the demo user's saved sign-in with automatic
# entry. With no display it runs under Xvfb, saves a picture of the main window to
# screenshots/principal.png and ends.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/demo-comum.sh
DEMO="$BUILD_DIR/demo"
PORTA=8443

# The program follows the computer's regional settings; a machine that has none set gets the
# Brazilian ones the program is made for.
case "${LC_ALL:-${LANG:-}}" in
    "" | C | C.* | POSIX) export LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8 ;;
esac

escutando() { (exec 3<>"/dev/tcp/127.0.0.1/$PORTA") 2>/dev/null; }

trap encerra_backoffice EXIT

mkdir -p "$DEMO/backoffice" "$DEMO/config"
CA="$DEMO/backoffice/certificados/ca.pem"
if escutando; then
    echo "A back-office server already answers on port $PORTA; using it."
else
    echo "Starting the back-office stand-in on https://localhost:$PORTA/servidor/ (data in $DEMO/backoffice)"
    inicia_backoffice "$DEMO/backoffice" "$DEMO/backoffice.log"
fi

# The demo profile: never the user's own settings.
export XDG_CONFIG_HOME="$DEMO/config"
escreve_perfil_demo

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    "$PROGRAMA"
    exit 0
fi

CAPTURA="$PWD/screenshots/principal.png"
mkdir -p "$(dirname "$CAPTURA")"
rm -f "$CAPTURA"
echo "No display: running under Xvfb; the main window will be saved to $CAPTURA"
# In a session of its own, so that the program, xvfb-run and Xvfb end together.
ZELVO_CAPTURA="$CAPTURA" setsid xvfb-run -a -s "-screen 0 1366x768x24" "$PROGRAMA" &
PID=$!
for _ in $(seq 1 240); do
    [ -s "$CAPTURA" ] && break
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.5
done
kill -TERM -- "-$PID" 2>/dev/null || true
wait "$PID" 2>/dev/null || true
if [ -s "$CAPTURA" ]; then
    echo "Screenshot of the main window: $CAPTURA"
else
    echo "The program ended before a picture of the main window could be taken." >&2
    exit 1
fi
