#pragma once
// Request texts of a count, joined from fixed pieces and values with exactly the blanks the server
// has always received. Numbers go as JSON numbers (regional layer), codes as decimal integers.

#include <QList>
#include <QString>

struct TLinhaVariacao {
    int VarLin = 0;
    int VarCol = 0;
    double Quantidade = 0;
};

// A count's date-time text as it goes in a query: every blank as %20, nothing else escaped.
QString DataHoraConsulta(const QString& dataHora);

// Search filter "field like '%TEXT%'" for what the user typed, in capitals; an apostrophe typed is
// doubled so that it is searched for rather than ending the text.
QString FiltroContem(const QString& campo, const QString& texto);

// {"variacaolinha": VL, "variacaocoluna": VC, "quantidade": Q}
QString ObjetoLinhaVariacao(const TLinhaVariacao& linha);

// Body of "produtos/atualizaitemcontagem": one item with its lines, under the count's date-time D and
// the inventory total T as it stood before the save.
QString CorpoAtualizaItem(const QString& D, double T, int codigo, double custoUnitario, const QList<TLinhaVariacao>& linhas);
