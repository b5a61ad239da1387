#!/usr/bin/env bash
# Captures the real answers of the back-office stand-in that seed the fuzz corpus. The stand-in runs
# on a free loopback port with a fresh database, holding a small catalogue: the pages stay a few
# items long. The saved files replace the "real_*" seeds of fuzz/corpus/<target>/; the hand-made
# hostile seeds there are kept.
#
#     fuzz/captura_corpus.sh [build folder with zelvo-backoffice, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
SERVIDOR="$BUILD_DIR/zelvo-backoffice"
[ -x "$SERVIDOR" ] || { echo "Falta $SERVIDOR (scripts/build.sh constrói)" >&2; exit 1; }
CORPUS=fuzz/corpus

TMP=$(mktemp -d)
SAIDA="$TMP/saida"
mkfifo "$TMP/entrada"
# The stand-in ends when its standard input closes, so it never outlives this script.
"$SERVIDOR" --porta 0 --dados "$TMP/dados" --itens-demo 8 --fim-com-entrada <"$TMP/entrada" >"$SAIDA" 2>"$TMP/erros" &
PID=$!
exec 3>"$TMP/entrada"
trap 'exec 3>&-; wait $PID 2>/dev/null || true; rm -rf "$TMP"' EXIT
for _ in $(seq 100); do grep -q '^ESCUTANDO' "$SAIDA" && break; sleep 0.1; done
PORTA=$(sed -n 's/^ESCUTANDO //p' "$SAIDA")
CA=$(sed -n 's/^CA //p' "$SAIDA")
[ -n "$PORTA" ] || { cat "$TMP/erros" >&2; exit 1; }
BASE="https://127.0.0.1:$PORTA"

# pede METHOD PATH [BODY] [TOKEN]: the body of the answer, whatever its status.
pede() {
    curl -s --cacert "$CA" -X "$1" -H 'Content-Type: application/json' ${4:+-H "Authorization: $4"} \
        ${3:+--data-binary "$3"} "$BASE/servidor/$2"
}
admin() { curl -s --cacert "$CA" -X "$1" -H 'Content-Type: application/json' ${3:+--data-binary "$3"} "$BASE/__admin/$2"; }
guarda() { mkdir -p "$CORPUS/$1"; cat >"$CORPUS/$1/real_$2"; }
token() { sed -n 's/.*"token":"\([^"]*\)".*/\1/p'; }

pede POST tokens/autenticacao '{"login":"demo","password":"demo"}' | tee "$TMP/login" | guarda fuzz_Autenticacao login_aceito
pede POST tokens/autenticacao '{"login":"demo","password":"errada"}' | guarda fuzz_Autenticacao login_recusado
pede POST tokens/autenticacao '{"login":"ninguem","password":"x"}' | guarda fuzz_Autenticacao login_desconhecido
T=$(token <"$TMP/login")
pede GET empresa/empresasnfceusuario "" "$T" | guarda fuzz_Empresas empresas
pede GET empresa/filiaisusuario/1/12345678 "" "$T" | guarda fuzz_Filiais filiais_cnpj
pede GET empresa/filiaisusuario/2/123456789 "" "$T" | guarda fuzz_Filiais filial_cpf
pede GET empresa/filiaisusuario/1/99999999 "" "$T" | guarda fuzz_Filiais filiais_nenhuma
pede POST tokens/conectarfilial '{"tipoempresa":1,"empresa":12345678,"codigo":1}' "$T" \
    | tee "$TMP/filial" | guarda fuzz_Autenticacao token_filial
TF=$(token <"$TMP/filial")
pede GET empresa/configuracoes "" "$TF" | guarda fuzz_DadosEmpresa configuracoes
pede GET empresa/configuracoes/filialconectada "" "$TF" | guarda fuzz_DadosEmpresa filial_matriz
pede POST tokens/conectarfilial '{"tipoempresa":1,"empresa":12345678,"codigo":2}' "$T" >"$TMP/filial2"
pede GET empresa/configuracoes/filialconectada "" "$(token <"$TMP/filial2")" | guarda fuzz_DadosEmpresa filial_sem_nome
pede POST tokens/conectarfilial '{"tipoempresa":2,"empresa":123456789,"codigo":1}' "$T" >"$TMP/filial3"
pede GET empresa/configuracoes/filialconectada "" "$(token <"$TMP/filial3")" | guarda fuzz_DadosEmpresa filial_cpf

# A small count with grids, a serial, a lot and an item without cost, at midnight and in the afternoon.
admin POST semeia '{"documento":12345678,"itens":6,"grade":0.4,"linhas":3,"serial":0.2,"lote":0.2,"semcusto":0.2,"semente":3,
  "contagem":{"filial":1,"datahora":"05/03/2024 14:30:00","aberta":true}}' >/dev/null
pede GET 'produtos/listacontagemestoque?somentecontagemaberta=true' "" "$TF" | guarda fuzz_ListaContagens aberta
pede GET 'produtos/retornacontagempordata?datacontagem=05/03/2024%2014:30:00&registroinicial=0' "" "$TF" \
    | guarda fuzz_PaginaItens pagina
pede GET 'produtos/retornacontagempordata?datacontagem=05/03/2024%2014:30:00&registroinicial=1000' "" "$TF" \
    | guarda fuzz_PaginaItens pagina_alem_do_fim
pede GET 'produtos/retornacontagempordata?datacontagem=06/03/2024%2000:00:00&registroinicial=0' "" "$TF" \
    | guarda fuzz_PaginaItens contagem_inexistente
pede POST produtos/aberturacontagemcabecalho '{"datahoracontagem":"06/03/2024 00:00:00","complemento":"x","origemdocusto":0,"somenteitensativos":-1}' "$TF" \
    | guarda fuzz_ErroServidor ja_aberta
pede PUT produtos/finalizacontagem '{"datahoracontagem":"05/03/2024 14:30:00","utilizadataabertura":true,"contagemaberta":0}' "$TF" >/dev/null
pede PUT produtos/atualizaitemcontagem '{"datahoracontagem":"05/03/2024 14:30:00","custototal":0,"itens":[]}' "$TF" \
    | guarda fuzz_ErroServidor encerrada
pede POST produtos/aberturacontagemcabecalho '{"datahoracontagem":"01/01/2024 00:00:00","complemento":"","origemdocusto":0,"somenteitensativos":0}' "$TF" \
    | guarda fuzz_NovaContagem abertura_meia_noite
pede GET 'produtos/retornacontagempordata?datacontagem=01/01/2024&registroinicial=0' "" "$TF" \
    | guarda fuzz_NovaContagem existente_meia_noite
pede GET 'produtos/listacontagemestoque?somentecontagemaberta=false' "" "$TF" | guarda fuzz_ListaContagens todas
pede GET empresa/configuracoes "" "token-que-nao-existe" | guarda fuzz_ErroServidor token_invalido
pede GET 'produtos/retornacontagempordata?datacontagem=32/13/2024&registroinicial=0' "" "$TF" \
    | guarda fuzz_ErroServidor data_invalida
echo "Corpus capturado do servidor na porta $PORTA"
