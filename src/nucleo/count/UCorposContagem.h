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
// doubled so that it is searched for rather than ending the text. "like" is blind to accents and
// letter case, so "tenis" finds "TÊNIS" and "Tênis".
QString FiltroContem(const QString& campo, const QString& texto);

// The item grid's search filter for what was typed in the F3 box on a column: "field = number" on
// the code and the numeric columns (nothing when the text is not a non-zero number), FiltroContem on
// the others; empty removes the search.
QString FiltroDaPesquisa(const QString& campo, const QString& texto);

// {"variacaolinha": VL, "variacaocoluna": VC, "quantidade": Q}
QString ObjetoLinhaVariacao(const TLinhaVariacao& linha);

// Lines of "produtos/atualizasaldocontagem": the opening line, one line per item (ended by "}" for
// the last item of the batch, "}," otherwise) with the item total, and the closing line. The request
// body is the lines each followed by CR LF.
QString LinhaAberturaLote(const QString& D);
QString LinhaItemLote(const QString& D, int codigo, double custoUnitario, const QList<TLinhaVariacao>& linhas, bool ultimo);
inline const QString LinhaFechamentoLote = QStringLiteral("]}");
// The item total of a batch line: the sum of the absolute quantities of its lines.
double TotalAbsoluto(const QList<TLinhaVariacao>& linhas);

// Body of "produtos/finalizacontagem".
QString CorpoFinalizaContagem(const QString& D, bool aberta);

// Body of "produtos/atualizaitemcontagem": one item with its lines, under the count's date-time D and
// the inventory total T as it stood before the save.
QString CorpoAtualizaItem(const QString& D, double T, int codigo, double custoUnitario, const QList<TLinhaVariacao>& linhas);
