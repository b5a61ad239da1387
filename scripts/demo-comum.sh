# Shared by scripts/run.sh and scripts/manual.sh, sourced from the repository's root: builds, and
# starts the back-office stand-in and writes the demo user's settings profile.
scripts/deps.sh
scripts/build.sh >/dev/null
BUILD_DIR=$(cd "${ZELVO_BUILD_DIR:-build}" && pwd)
PROGRAMA="$BUILD_DIR/ZelvoContagem"
BACKOFFICE="$BUILD_DIR/zelvo-backoffice"

PID_BACKOFFICE=""
encerra_backoffice() {
    if [ -n "$PID_BACKOFFICE" ]; then
        kill "$PID_BACKOFFICE" 2>/dev/null || true
        wait "$PID_BACKOFFICE" 2>/dev/null || true
    fi
}

# The stand-in on port $PORTA with its data in $1, its output in $2; once it listens, CA is the
# authority of its certificate. Shows its output and fails if it ends first.
inicia_backoffice() {
    "$BACKOFFICE" --porta "$PORTA" --dados "$1" > "$2" 2>&1 &
    PID_BACKOFFICE=$!
    for _ in $(seq 1 300); do
        grep -q '^ESCUTANDO' "$2" 2>/dev/null && break
        kill -0 "$PID_BACKOFFICE" 2>/dev/null || { cat "$2" >&2; exit 1; }
        sleep 0.1
    done
    CA=$(sed -n 's/^CA //p' "$2" | head -1)
}

# The demo user's profile in $XDG_CONFIG_HOME: the stand-in on $PORTA with authority $CA, the saved
# sign-in and automatic entry.
escreve_perfil_demo() {
    cat > "$XDG_CONFIG_HOME/ZelvoPDV.conf" <<CONF
[General]
URLBase=https://localhost:$PORTA/servidor/
CertificadoCA=$CA
Usuario=demo
Senha=demo
SalvaSenha=True
Entrar=True
CONF
}
