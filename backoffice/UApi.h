#pragma once
// The back-office REST API under /servidor/, as the client uses it: sign-in and branch tokens,
// companies and branches, and the counts of the token's branch. Every answer and refusal has the
// shape the client reads; a refusal is the error array with a Portuguese message.

#include "UHttp.h"

class TBanco;

class TApi
{
public:
    TApi(TBanco& banco, qint64 validadeTokenSegundos);
    void SetValidadeToken(qint64 segundos) { FValidadeToken = segundos; }

    // caminho: the path after "/servidor/"; consulta: the raw text after "?" (null when absent).
    TResposta Atende(const TRequisicao& req, const QByteArray& caminho, const QByteArray& consulta);

private:
    TBanco& FBanco;
    qint64 FValidadeToken;
};

class TJson;
struct TLinhaContagem;

// The "variacao" list of an item, as the count pages and the admin dump both write it.
void EscreveLinhasContagem(TJson& j, const QList<TLinhaContagem>& linhas);

// The answer of a refusal: the error array with its status.
TResposta RespostaErro(int status, const QString& usuario, const QString& desenvolvedor);
