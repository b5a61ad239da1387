// The in-memory tables at the size of a large count: 100,000 items, 200,000 variation lines.
// Prints the time to append and post every row with events attached, a name filter and a column
// sort over all items, and the memory per item row against the size of its data.

#include "data/UMemTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Returns the resident size in kB from the VmRSS line, e.g. "VmRSS:   51234 kB" gives 51234. It
// returns -1 when the file cannot be opened or has no such line, which the report checks before
// printing memory.
long ResidenteKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> linhas = f.readAll().split('\n');
    for (const QByteArray& l : linhas)
        if (l.startsWith("VmRSS:"))
            return l.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Returns the middle of the sorted times. With 9 calls that is ms[4], the fifth fastest. vezes
// must be at least 1.
template <typename F> double Mediana(int vezes, F&& f)
{
    std::vector<double> ms;
    for (int i = 0; i < vezes; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int nItens = 100000;

    TMemTable itens(QStringLiteral("cdsItens"));
    auto* codigo = itens.AddField(QStringLiteral("codigo"), TFieldType::Integer);
    auto* nome = itens.AddField(QStringLiteral("nome"), TFieldType::String, 120);
    auto* quantidade = itens.AddField(QStringLiteral("quantidade"), TFieldType::Float);
    auto* custo = itens.AddField(QStringLiteral("custounitario"), TFieldType::Currency);
    auto* grade = itens.AddField(QStringLiteral("obrigagrade"), TFieldType::Boolean);
    auto* barras = itens.AddField(QStringLiteral("barras"), TFieldType::String, 14);
    auto* total = itens.AddField(QStringLiteral("custototal"), TFieldType::Float);
    auto* serial = itens.AddField(QStringLiteral("obrigaserial"), TFieldType::Boolean);
    auto* lote = itens.AddField(QStringLiteral("obrigalote"), TFieldType::Boolean);
    itens.AddField(QStringLiteral("ativo"), TFieldType::Boolean);
    itens.AddAggregate(QStringLiteral("totalinventario"), QStringLiteral("sum(custototal)"));
    itens.CreateDataSet();

    TMemTable variacao(QStringLiteral("cdsVariacao"));
    auto* codite = variacao.AddField(QStringLiteral("codite"), TFieldType::Integer);
    auto* varlin = variacao.AddField(QStringLiteral("varlin"), TFieldType::Smallint);
    auto* deslinha = variacao.AddField(QStringLiteral("deslinha"), TFieldType::String, 50);
    auto* varcol = variacao.AddField(QStringLiteral("varcol"), TFieldType::Integer);
    auto* descoluna = variacao.AddField(QStringLiteral("descoluna"), TFieldType::String, 50);
    auto* qtdeLinha = variacao.AddField(QStringLiteral("quantidade"), TFieldType::Float);
    // AfterPost below reads this aggregate as the item's quantity, with itens positioned on the
    // line's item.
    auto* totalLinhas = variacao.AddAggregate(QStringLiteral("total"), QStringLiteral("sum(quantidade)"));
    variacao.CreateDataSet();
    // Ties the lines to itens by codite = codigo, and indexes them on codite.
    variacao.SetIndexFieldNames(QStringLiteral("codite"));
    variacao.SetMasterSource(&itens, QStringLiteral("codigo"), QStringLiteral("codite"));

    // The events a load runs: the item save computes its total; a line save of an item with a
    // grid totals the lines back into the item.
    itens.BeforePost = [&](TMemTable&) { total->SetAsFloat(quantidade->AsFloat() * custo->AsFloat()); };
    // grade is read from the current item row, which is the item just posted, because the loop
    // posts each item before its lines. itens.Post then runs BeforePost again, so custototal
    // follows each line's total.
    variacao.AfterPost = [&](TMemTable&) {
        if (grade->AsBoolean()) {
            itens.Edit();
            quantidade->SetAsFloat(totalLinhas->Value().toDouble());
            itens.Post();
        }
    };

    // Names as a store has them, built before timing.
    const QStringList palavras{QStringLiteral("ARROZ"), QStringLiteral("FEIJAO"), QStringLiteral("CAMISETA"),
        QStringLiteral("TENIS"), QStringLiteral("CANETA"), QStringLiteral("CADERNO"), QStringLiteral("SABAO"),
        QStringLiteral("ÁGUA"), QStringLiteral("CAFÉ"), QStringLiteral("AÇÚCAR")};
    // Names are formatted before any timing. For i = 1 this gives palavras[7] and palavras[3] with
    // TIPO 1 and 1KG, i.e. "ÁGUA TENIS TIPO 1 1KG".
    std::vector<QString> nomes;
    nomes.reserve(nItens);
    for (int i = 0; i < nItens; ++i)
        nomes.push_back(QStringLiteral("%1 %2 TIPO %3 %4KG").arg(palavras[(i * 7) % 10], palavras[(i * 3) % 10]).arg(i % 97).arg(i % 13));

    // Memory of the item table alone, measured first so that no freed memory is reused.
    TMemTable so(QStringLiteral("so"));
    so.AddField(QStringLiteral("codigo"), TFieldType::Integer);
    auto* soNome = so.AddField(QStringLiteral("nome"), TFieldType::String, 120);
    so.AddField(QStringLiteral("quantidade"), TFieldType::Float);
    so.AddField(QStringLiteral("custounitario"), TFieldType::Currency);
    so.AddField(QStringLiteral("obrigagrade"), TFieldType::Boolean);
    auto* soBarras = so.AddField(QStringLiteral("barras"), TFieldType::String, 14);
    so.AddField(QStringLiteral("custototal"), TFieldType::Float);
    so.AddField(QStringLiteral("obrigaserial"), TFieldType::Boolean);
    so.AddField(QStringLiteral("obrigalote"), TFieldType::Boolean);
    so.AddField(QStringLiteral("ativo"), TFieldType::Boolean);
    so.CreateDataSet();
    const long rssSoAntes = ResidenteKb();
    so.DisableControls();
    for (int i = 0; i < nItens; ++i) {
        so.Append();
        // Fields 1 and 5 are nome and barras, in AddField order. Every other field, numeric or
        // boolean, gets 0 or 1 by row parity.
        for (int f = 0; f < so.FieldCount(); ++f)
            if (f != 1 && f != 5)
                so.Field(f)->SetAsInteger(i % 2);
        soNome->SetAsString(nomes[size_t(i)]);
        // "789" followed by i padded to 10 digits makes a 13-character code, e.g. i = 42 gives
        // 7890000000042. It fits the field's size of 14.
        soBarras->SetAsString(QStringLiteral("789%1").arg(i, 10, 10, QLatin1Char('0')));
        so.Post();
    }
    so.EnableControls();
    const long rssSoDepois = ResidenteKb();

    so.Close();

    const long rssAntes = ResidenteKb();
    QElapsedTimer t;
    t.start();
    itens.DisableControls();
    variacao.DisableControls();
    int linhas = 0;
    qint64 bytesDados = 0;
    for (int i = 0; i < nItens; ++i) {
        // i % 5 == 0 gives 20,000 items with 6 lines and 80,000 with 1. That is 120,000 + 80,000 =
        // 200,000 lines.
        const bool temGrade = i % 5 == 0; // 20% of items: 6 lines; the others 1
        itens.Append();
        codigo->SetAsInteger(i + 1);
        nome->SetAsString(nomes[size_t(i)]);
        custo->SetAsFloat(1.5 + i % 100);
        grade->SetAsBoolean(temGrade);
        barras->SetAsString(QStringLiteral("789%1").arg(i, 10, 10, QLatin1Char('0')));
        serial->SetAsBoolean(false);
        lote->SetAsBoolean(false);
        itens.Post();
        double soma = 0;
        // A grid item's lines hold quantities 1 to 6, so soma is 21. A single line holds 1.
        const int n = temGrade ? 6 : 1;
        for (int l = 0; l < n; ++l) {
            variacao.Append();
            codite->SetAsInteger(i + 1);
            varlin->SetAsInteger(l);
            deslinha->SetAsString(temGrade ? QStringLiteral("TAM %1").arg(l) : QStringLiteral("UNICA"));
            varcol->SetAsInteger(1);
            descoluna->SetAsString(temGrade ? QStringLiteral("AZUL") : QStringLiteral("UNICA"));
            qtdeLinha->SetAsFloat(l + 1);
            variacao.Post();
            soma += l + 1;
            ++linhas;
        }
        // Writes soma as the item's quantity. For grid items this repeats the value AfterPost
        // already set after the last line. BeforePost recomputes custototal: for i = 0 that is 21
        // × 1.5 = 31.5.
        itens.Edit();
        quantidade->SetAsFloat(soma);
        itens.Post();
        // Raw data per row: 4 for codigo, 2 bytes per name character, 8 + 8 for quantity and cost,
        // 13 bar-code characters at 2 bytes, 8 for the total, and 1 per each of four booleans. For
        // i = 0 the name "ARROZ ARROZ TIPO 0 0KG" has 22 characters, which gives 102 bytes.
        bytesDados += 4 + 2 * nomes[size_t(i)].size() + 8 + 8 + 1 + 2 * 13 + 8 + 1 + 1 + 1;
    }
    itens.EnableControls();
    variacao.EnableControls();
    const double msCarga = double(t.nsecsElapsed()) / 1e6;
    const long rssDepois = ResidenteKb();

    // Each timed run sets the filter, applies it and removes it, so the median covers building and
    // dropping the filtered view.
    const double msFiltro = Mediana(9, [&] {
        itens.SetFilter(QStringLiteral("nome like '%CANETA%'"));
        itens.SetFiltered(true);
        itens.SetFiltered(false);
    });
    // The row count is taken outside the timing. CANETA is palavras[4], which appears when i ends
    // in 2 (first word) or 8 (second word). A substring match would therefore find 2 rows in 10,
    // i.e. 20,000.
    itens.SetFiltered(true);
    const int filtrados = itens.RecordCount();
    itens.SetFiltered(false);

    int ordem = 0;
    // ordem alternates so that each run changes the order. The first series starts on nome (5
    // runs) against codigo (4). The second continues from ordem = 9, so it starts on codigo (5
    // runs) against custototal (4). Each median therefore mixes both sorts.
    const double msOrdem = Mediana(9, [&] {
        itens.SetIndexFieldNames(ordem++ % 2 ? QStringLiteral("codigo") : QStringLiteral("nome"));
        itens.First(); // the view is rebuilt when first looked at
    });
    const double msOrdemNum = Mediana(9, [&] {
        itens.SetIndexFieldNames(ordem++ % 2 ? QStringLiteral("codigo") : QStringLiteral("custototal"));
        itens.First();
    });

    QTextStream out(stdout);
    out << "In-memory tables: " << nItens << " items, " << linhas << " variation lines\n";
    out << QStringLiteral("%1 %2\n").arg(QStringLiteral("figure"), -52).arg(QStringLiteral("value"));
    out << QStringLiteral("%1 %2 ms\n").arg(QStringLiteral("append+post all rows, events attached"), -52).arg(msCarga, 0, 'f', 1);
    out << QStringLiteral("%1 %2 ms (%3 rows)\n").arg(QStringLiteral("filter nome like '%CANETA%' (median of 9)"), -52).arg(msFiltro, 0, 'f', 1).arg(filtrados);
    out << QStringLiteral("%1 %2 ms\n").arg(QStringLiteral("sort by nome / codigo (median of 9)"), -52).arg(msOrdem, 0, 'f', 1);
    out << QStringLiteral("%1 %2 ms\n").arg(QStringLiteral("sort by custototal / codigo (median of 9)"), -52).arg(msOrdemNum, 0, 'f', 1);
    // The memory lines are printed only when /proc could be read; otherwise ResidenteKb gave -1.
    if (rssAntes >= 0) {
        out << QStringLiteral("%1 %2 MB\n").arg(QStringLiteral("resident growth, items + lines"), -52).arg(double(rssDepois - rssAntes) / 1024, 0, 'f', 1);
        // Converts the growth in kB for the item-only table into bytes per row. For example,
        // 20,000 kB over 100,000 rows gives about 205 bytes, which is then divided by the mean
        // data size from bytesDados.
        const double porLinha = double(rssSoDepois - rssSoAntes) * 1024 / nItens;
        out << QStringLiteral("%1 %2 bytes (data %3 bytes, ratio %4)\n")
                   .arg(QStringLiteral("memory per item row"), -52)
                   .arg(porLinha, 0, 'f', 0)
                   .arg(double(bytesDados) / nItens, 0, 'f', 0)
                   .arg(porLinha / (double(bytesDados) / nItens), 0, 'f', 2);
    }
    return 0;
}
