#pragma once
// The server calls as the program makes them: every failure of the transport turned into the user's
// message, an expired token renewed through the sign-in, and the cleaning of free text sent in a
// request body. Nothing here shows a window: what needs the user (the expired-token message, the
// sign-in, the notice of a late answer) goes through hooks the windows install (see the end, and
// DefineAvisoEspera in server/UFuncoesHTTP.h); the dialog functions are in common/UDialogos.h.

#include "common/UErros.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>

// --- server calls --------------------------------------------------------------------------------
// The transport's requests with every failure turned into the user's message:
//   400/409/424 with the server's error array: its "mensagemusuario", or the cleaned
//     "mensagemdesenvolvedor" for the cases the server marks as unknown; POST also knows the
//     branch's already open count and the exceeded credit limit;
//   401 (expired token): the message, then the sign-in window (both through the hooks below); after a new sign-in the same request
//     is sent once more with the new token, otherwise the operation stops with the message;
//   any other status: "Erro desconhecido no servidor."; no connection: the connection message.
QString MetodoGETTratado(const QString& Url, const QString& Token);
QString MetodoPOSTTratado(const QString& Url, const QString& Token, const QString& Objeto);
QString MetodoPUTTratado(const QString& Url, const QString& Token, const QString& Objeto);
QString MetodoDELETETratado(const QString& Url, const QString& Token);
// The answer of a GET or PUT of Url sent ahead, with the same treatment; a request sent again after
// a new sign-in is a new one.
class TRequisicaoAntecipada;
QString MetodoGETTratado(TRequisicaoAntecipada& Antecipado, const QString& Url, const QString& Token);
QString MetodoPUTTratado(TRequisicaoAntecipada& Antecipado, const QString& Url, const QString& Token, const QString& Objeto);

// The message of a refusal (status 400, 409, 424) from the server's error array, as those wrappers
// show it; envio is true for a POST, which also knows the open count and the credit limit.
QString MensagemRecusaServidor(const QString& corpo, bool envio);

// A server call whose answer never came (no connection, a connection that broke, the time limit, the
// wait cancelled by the user): its message is MsgSemConexao, and the server may or may not have
// done what was asked. Callers of writes catch it to ask the server what it now holds.
class ESemConexao : public EZelvo {
public:
    using EZelvo::EZelvo;
};

// What a request sent in the background came to, in the terms of the wrappers above: no answer
// (Mensagem is MsgSemConexao), refused (the message a wrapper would raise), or the token expired
// (nothing is shown or renewed here: RenovaTokenExpirado does it when the user can be asked).
struct TFalhaServidor {
    enum TTipo { SemResposta, Recusa, TokenExpirado } Tipo;
    QString Mensagem;
};
TFalhaServidor ClassificaFalha(std::exception_ptr falha);

// The expired token's message and the sign-in, as the wrappers give them: the new token, or nothing
// when the user left without signing in.
std::optional<QString> RenovaTokenExpirado();

inline const QString MsgTokenExpirado = QStringLiteral("Token de acesso expirado! Efetue o login novamente.");
inline const QString MsgErroServidor = QStringLiteral("Erro desconhecido no servidor.");
inline const QString MsgSemConexao = QStringLiteral("Não foi possível conectar com o servidor. Verifique sua conexão!");

// Removes from a free text the characters that would break a JSON string: double quote, backslash,
// apostrophe, line breaks, tab and a few control characters. Nothing is escaped or replaced.
QString TrataString(const QString& StrOriginal);

// How an expired token is renewed: shows the sign-in and returns the new token, or nothing when
// the user left without signing in. The program installs the sign-in window; tests their own.
using TRenovaToken = std::function<std::optional<QString>()>;
void DefineRenovacaoToken(TRenovaToken renova);

// The message of an expired token (MsgTokenExpirado) shown to the user before the sign-in. The
// program installs its alert (AvisaTokenExpirado in UDialogos); with none installed nothing is shown.
// Together with DefineRenovacaoToken and the transport's DefineAvisoEspera, this is all the server
// calls ask of the windows; CriaJanelas installs the three, a test installs its own.
using TAvisoTokenExpirado = std::function<void()>;
void DefineAvisoTokenExpirado(TAvisoTokenExpirado aviso);
