#pragma once
// Deterministic product catalogue: the same parameters always give the same items, so that tests
// and benchmarks can count on sizes, gaps and flags without storing fixtures.
//
//     TParametrosCatalogo p;
//     p.Itens = 100000;
//     GeraCatalogo(p, [&](const TItemCatalogo& item) { ... });

#include <QList>
#include <QString>
#include <functional>
#include <optional>

struct TParametrosCatalogo
{
    int Itens = 3000;
    double Grade = 0.2; // share of items with a grid of variations
    int Linhas = 6; // lines of each grid (sizes x colours)
    double Serial = 0.01;
    double Lote = 0.01;
    double SemCusto = 0.01;
    double Inativos = 0.05;
    quint32 Semente = 1;
};

struct TLinhaCatalogo
{
    int Linha;
    QString DesLinha;
    int Coluna;
    QString DesColuna;
};

struct TItemCatalogo
{
    qint64 Codigo = 0;
    QString Nome;
    QString Barra; // EAN-13
    bool Ativo = true;
    std::optional<double> CustoMedio;
    std::optional<double> CustoInformado;
    std::optional<double> PrecoVenda;
    bool Grade = false;
    bool Serial = false;
    bool Lote = false;
    QList<TLinhaCatalogo> Linhas; // one "ÚNICA" x "ÚNICA" line when there is no grid
};

// Calls cada once per item, in ascending code order.
void GeraCatalogo(const TParametrosCatalogo& p, const std::function<void(const TItemCatalogo&)>& cada);
