/*
 * Builds a count's request texts by plain joining: only blanks in a query value and apostrophes in
 * a search are escaped, numbers go through NumeroJSON and codes through QString::number.
 */
#include "count/UCorposContagem.h"

#include "common/URegional.h"

QString DataHoraConsulta(const QString& dataHora)
{
    QString t = dataHora;
    t.replace(u' ', QStringLiteral("%20"));
    return t;
}

QString FiltroContem(const QString& campo, const QString& texto)
{
    QString t = texto.toUpper();
    // Typed O'neil gives like '%O''NEIL%': the text is put in capitals first, then each apostrophe
    // is doubled.
    t.replace(u'\'', QStringLiteral("''"));
    return campo + QStringLiteral(" like '%") + t + QStringLiteral("%'");
}

QString ObjetoLinhaVariacao(const TLinhaVariacao& linha)
{
    return QStringLiteral("{\"variacaolinha\": ") + QString::number(linha.VarLin) + QStringLiteral(", \"variacaocoluna\": ")
        + QString::number(linha.VarCol) + QStringLiteral(", \"quantidade\": ") + NumeroJSON(linha.Quantidade)
        + QStringLiteral("}");
}

QString CorpoAtualizaItem(const QString& D, double T, int codigo, double custoUnitario, const QList<TLinhaVariacao>& linhas)
{
    QString L;
    // Commas go only between lines, so an item with no lines sends the empty array "[ ]".
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        if (i > 0)
            L += u',';
        L += ObjetoLinhaVariacao(linhas[i]);
    }
    return QStringLiteral("{ \"datahoracontagem\": \"") + D + QStringLiteral("\",\"custototal\": ") + NumeroJSON(T)
        + QStringLiteral(", \"itens\":[ {\"datahoracontagem\": \"") + D + QStringLiteral("\",\"codigo\": ")
        + QString::number(codigo) + QStringLiteral(",\"custounitario\": ") + NumeroJSON(custoUnitario)
        + QStringLiteral(",\"variacao\": [ ") + L + QStringLiteral("]}]}");
}
