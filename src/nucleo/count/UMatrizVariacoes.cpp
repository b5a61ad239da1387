/*
 * Builds the size-by-colour grid of an item's variation lines in two passes over the given stored
 * rows. The first pass gives each distinct colour code a column, in order of first appearance, so
 * the grid's width is fixed before any row is laid out. The second pass places each stored row in
 * the first row of its size code whose cell in that column is still empty, and opens a new row for
 * that size when there is none. Celula finds a stored row by a linear search of the flat cell
 * vector.
 */
#include "count/UMatrizVariacoes.h"

#include "data/UMemTable.h"

#include <QHash>

#include <utility>

bool TMatrizVariacoes::Celula(int linhaArmazenada, int& linha, int& coluna) const
{
    // A flat index maps back as i / width and i % width; with 3 colours, index 7 is row 2, column
    // 1.
    const int colunas = int(Colunas.size());
    for (size_t i = 0; i < Celulas.size(); ++i) {
        if (Celulas[i] == linhaArmazenada) {
            linha = int(i) / colunas;
            coluna = int(i) % colunas;
            return true;
        }
    }
    return false;
}

TMatrizVariacoes MontaMatriz(const TMemTable& variacao, const std::vector<int>& linhas)
{
    const TMemField* varlin = variacao.FieldByName(QStringLiteral("varlin"));
    const TMemField* deslinha = variacao.FieldByName(QStringLiteral("deslinha"));
    const TMemField* varcol = variacao.FieldByName(QStringLiteral("varcol"));
    const TMemField* descoluna = variacao.FieldByName(QStringLiteral("descoluna"));

    // First pass: the colours, so that every size's row has its final width.
    TMatrizVariacoes m;
    QHash<qint64, int> colunaDoCodigo;
    std::vector<int> colunaDaLinha;
    // Holds, for each position in linhas, the column found in the first pass, so the second pass
    // needs no second hash lookup.
    colunaDaLinha.reserve(linhas.size());
    for (int r : linhas) {
        const qint64 codigo = varcol->IntegerAt(r);
        auto it = colunaDoCodigo.constFind(codigo);
        if (it == colunaDoCodigo.cend()) {
            it = colunaDoCodigo.insert(codigo, int(m.Colunas.size()));
            m.Colunas.append(descoluna->StringAt(r).trimmed());
        }
        colunaDaLinha.push_back(*it);
    }
    const size_t largura = size_t(m.Colunas.size());

    // Each size's rows in the table: the first, and those a repeated pair opened under it.
    QHash<qint64, std::vector<int>> linhasDoCodigo;
    for (size_t i = 0; i < linhas.size(); ++i) {
        const int r = linhas[i];
        const int coluna = colunaDaLinha[i];
        // Example: size code 5 with lines in colours A, B, A. The first A opens row 0 at column 0
        // and B fills row 0 at column 1. The second A finds row 0's A cell taken, so it opens row
        // 1 for the same size, whose B cell stays -1.
        std::vector<int>& candidatas = linhasDoCodigo[varlin->IntegerAt(r)];
        int alvo = -1;
        for (int l : candidatas) {
            if (m.Celulas[size_t(l) * largura + size_t(coluna)] < 0) {
                alvo = l;
                break;
            }
        }
        if (alvo < 0) {
            alvo = int(m.Linhas.size());
            m.Linhas.append(deslinha->StringAt(r).trimmed());
            // The new row is filled with -1 across the full width fixed by the first pass.
            m.Celulas.resize(m.Celulas.size() + largura, -1);
            candidatas.push_back(alvo);
        }
        m.Celulas[size_t(alvo) * largura + size_t(coluna)] = r;
    }
    return m;
}
