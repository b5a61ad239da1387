/*
 * Builds the request bodies of a count and the item grid's search filters by joining fixed text
 * with values: quantities and costs go through NumeroJSON, codes and variation positions through
 * QString::number. The batch lines are meant to be joined in order: LinhaAberturaLote once,
 * LinhaItemLote for each item, and LinhaFechamentoLote last. LinhaItemLote and CorpoAtualizaItem
 * both write the variation list through Linhas.
 */
#include "count/UCorposContagem.h"

#include "common/URegional.h"

#include <cmath>

QString DataHoraConsulta(const QString& dataHora)
{
    QString t = dataHora;
    t.replace(u' ', QStringLiteral("%20"));
    return t;
}

QString FiltroContem(const QString& campo, const QString& texto)
{
    QString t = texto.toUpper();
    // The quote is doubled after toUpper, so O'Neil becomes O''NEIL and stays inside the like
    // text.
    t.replace(u'\'', QStringLiteral("''"));
    return campo + QStringLiteral(" like '%") + t + QStringLiteral("%'");
}

QString FiltroDaPesquisa(const QString& campo, const QString& texto)
{
    if (texto.trimmed().isEmpty())
        return QString();
    // A typed 0, or text that does not read as an integer, gives no filter; otherwise the text
    // goes in as typed, blanks included, because StrToIntDef ignores them.
    if (campo == u"codigo")
        return StrToIntDef(texto, 0) != 0 ? campo + QStringLiteral(" = ") + texto : QString();
    // These columns read the text with the regional number rules, and a zero likewise gives no
    // filter.
    if (campo == u"quantidade" || campo == u"custounitario" || campo == u"custototal")
        return StrToFloatDef(texto, 0) != 0 ? campo + QStringLiteral(" = ") + texto : QString();
    return FiltroContem(campo, texto);
}

QString ObjetoLinhaVariacao(const TLinhaVariacao& linha)
{
    return QStringLiteral("{\"variacaolinha\": ") + QString::number(linha.VarLin) + QStringLiteral(", \"variacaocoluna\": ")
        + QString::number(linha.VarCol) + QStringLiteral(", \"quantidade\": ") + NumeroJSON(linha.Quantidade)
        + QStringLiteral("}");
}

namespace {
QString Linhas(const QList<TLinhaVariacao>& linhas)
{
    QString L;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        // A comma goes before every object except the first, so an empty list gives empty text.
        if (i > 0)
            L += u',';
        L += ObjetoLinhaVariacao(linhas[i]);
    }
    return L;
}
} // namespace

QString LinhaAberturaLote(const QString& D)
{
    return QStringLiteral("{\"datahoracontagem\": \"") + D + QStringLiteral("\",\"itens\":[ ");
}

double TotalAbsoluto(const QList<TLinhaVariacao>& linhas)
{
    // Signs are dropped: quantities 2 and -3 give 5, not -1.
    double total = 0;
    for (const TLinhaVariacao& l : linhas)
        total += std::fabs(l.Quantidade);
    return total;
}

QString LinhaItemLote(const QString& D, int codigo, double custoUnitario, const QList<TLinhaVariacao>& linhas, bool ultimo)
{
    // NumeroJSON throws EConversao for a cost or total that is not finite, so no line is returned
    // then.
    return QStringLiteral("{\"datahoracontagem\": \"") + D + QStringLiteral("\",\"codigo\": ") + QString::number(codigo)
        + QStringLiteral(",\"custounitario\": ") + NumeroJSON(custoUnitario) + QStringLiteral(",\"variacao\": [ ")
        + Linhas(linhas) + QStringLiteral("], \"quantidade\": ") + NumeroJSON(TotalAbsoluto(linhas))
        + (ultimo ? QStringLiteral("}") : QStringLiteral("},"));
}

QString CorpoFinalizaContagem(const QString& D, bool aberta)
{
    // A true aberta is sent as -1 and a false one as 0.
    return QStringLiteral("{  \"datahoracontagem\": \"") + D + QStringLiteral("\", \"utilizadataabertura\": true, ")
        + QStringLiteral(" \"contagemaberta\":  ") + (aberta ? QStringLiteral("-1") : QStringLiteral("0")) + QStringLiteral("} ");
}

QString CorpoAtualizaItem(const QString& D, double T, int codigo, double custoUnitario, const QList<TLinhaVariacao>& linhas)
{
    // D is written twice, once for the count and once for its single item.
    return QStringLiteral("{ \"datahoracontagem\": \"") + D + QStringLiteral("\",\"custototal\": ") + NumeroJSON(T)
        + QStringLiteral(", \"itens\":[ {\"datahoracontagem\": \"") + D + QStringLiteral("\",\"codigo\": ")
        + QString::number(codigo) + QStringLiteral(",\"custounitario\": ") + NumeroJSON(custoUnitario)
        + QStringLiteral(",\"variacao\": [ ") + Linhas(linhas) + QStringLiteral("]}]}");
}
