// The filter expression reader: the input as an expression over a table shaped like the item grid's
// (with a date field as the count list has), applied to rows that hold odd values; and the input as
// text typed in the grid's search box on each column, whose filter must always read.
#include "FuzzComum.h"

#include "count/UCorposContagem.h"
#include "data/UMemFilter.h"
#include "data/UMemTable.h"

#include <QDateTime>

#include <cmath>
#include <limits>
#include <memory>

namespace {

TMemTable& Tabela()
{
    static TMemTable* tabela = [] {
        auto* t = new TMemTable(QStringLiteral("cdsItens"));
        t->AddField(QStringLiteral("codigo"), TFieldType::Integer);
        t->AddField(QStringLiteral("nome"), TFieldType::String, 120);
        t->AddField(QStringLiteral("quantidade"), TFieldType::Float);
        t->AddField(QStringLiteral("custounitario"), TFieldType::Currency);
        t->AddField(QStringLiteral("obrigagrade"), TFieldType::Boolean);
        t->AddField(QStringLiteral("barras"), TFieldType::String, 14);
        t->AddField(QStringLiteral("custototal"), TFieldType::Float);
        t->AddField(QStringLiteral("varlin"), TFieldType::Smallint);
        t->AddField(QStringLiteral("data"), TFieldType::DateTime);
        t->CreateDataSet();
        struct TLinha { qint64 Codigo; QString Nome; double Qtde; QDateTime Data; };
        const QDateTime meiaNoite(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC);
        for (const TLinha& l : { TLinha { 1, QStringLiteral("CANETA AZUL"), 2.5, meiaNoite },
                 TLinha { -2147483647 - 1, QString(), -1e300, QDateTime() },
                 TLinha { 2147483647, QStringLiteral("AÇÚCAR 'REFINADO' 100%_x ;\"\r\n😀"), 0, meiaNoite.addSecs(-1) } }) {
            t->Append();
            t->FieldByName(QStringLiteral("codigo"))->SetAsInteger(l.Codigo);
            if (!l.Nome.isNull())
                t->FieldByName(QStringLiteral("nome"))->SetAsString(l.Nome);
            t->FieldByName(QStringLiteral("quantidade"))->SetAsFloat(l.Qtde);
            if (l.Data.isValid())
                t->FieldByName(QStringLiteral("data"))->SetAsDateTime(l.Data);
            t->Post();
        }
        return t;
    }();
    return *tabela;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::Inicia();
    Tabela();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QString texto = Fuzz::Resposta(dados, tamanho);
    TMemTable& tabela = Tabela();
    std::unique_ptr<TFilterExpr> expressao;
    if (Fuzz::Tolera([&] { expressao = TFilterExpr::Parse(tabela, texto); })) {
        for (int r = 0; r < 3; ++r)
            expressao->Matches(tabela, r);
    }
    LikeMatch(texto, QString(texto.left(texto.size() / 2) + u'%'));

    // Whatever is typed in the search box gives a filter that reads: the user sees the rows that
    // match, never an error about an expression they did not write.
    for (const char* campo : { "codigo", "nome", "quantidade", "custounitario", "barras", "custototal" }) {
        QString filtro = FiltroDaPesquisa(QString::fromLatin1(campo), texto);
        filtro = filtro.isEmpty() ? QStringLiteral("quantidade >= 0") : filtro + QStringLiteral(" and quantidade >= 0");
        try {
            tabela.SetFilter(filtro);
            tabela.SetFiltered(true);
            tabela.RecordCount();
            tabela.SetFiltered(false);
        } catch (const EZelvo& e) {
            fprintf(stderr, "A pesquisa não leu: %s\n", qPrintable(e.Mensagem()));
            abort();
        }
    }
    return 0;
}
