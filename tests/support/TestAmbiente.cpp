#include "support/TestAmbiente.h"

#include "app/UClassesZelvo.h"
#include "count/UPrincipal.h"
#include "server/UFuncoesHTTP.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

QString PastaTeste()
{
    const QString home = qEnvironmentVariable("ZELVO_TEST_HOME");
    return home.isEmpty() ? QDir::tempPath() : home;
}

void EntraComoDemo(TfrmPrincipal* principal)
{
    const QJsonObject sessao = QJsonDocument::fromJson(
        MetodoPOST(QStringLiteral("tokens/autenticacao"), QString(), QStringLiteral(R"({"login":"demo","password":"demo"})")).toUtf8())
                                   .object();
    principal->Filial->Settoken(sessao.value(QStringLiteral("token")).toString());
    principal->Filial->Setlogin(sessao.value(QStringLiteral("usuario")).toString());
}
