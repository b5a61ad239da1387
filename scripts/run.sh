#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program. With no display it runs under Xvfb and
# saves a picture of the main window to screenshots/principal.png, then ends the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh >/dev/null
BUILD_DIR=${ZELVO_BUILD_DIR:-build}

# The program follows the computer's regional settings; a machine that has none set gets the
# Brazilian ones the program is made for.
case "${LC_ALL:-${LANG:-}}" in
    "" | C | C.* | POSIX) export LANG=pt_BR.UTF-8 LC_ALL=pt_BR.UTF-8 ;;
esac
PROGRAMA="$BUILD_DIR/ZelvoContagem"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$PROGRAMA"
fi

CAPTURA="$PWD/screenshots/principal.png"
mkdir -p "$(dirname "$CAPTURA")"
rm -f "$CAPTURA"
echo "No display: running under Xvfb; the main window will be saved to $CAPTURA"
# In a session of its own, so that the program, xvfb-run and Xvfb end together.
ZELVO_CAPTURA="$CAPTURA" setsid xvfb-run -a -s "-screen 0 1366x768x24" "$PROGRAMA" &
PID=$!
for _ in $(seq 1 120); do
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
