#pragma once
// An item's variation lines laid out as a table: its sizes ("deslinha") down, its colours
// ("descoluna") across, each in the order the lines first name them, and in each cell the stored
// row of the line of that size and colour, or none when the item has no such line.
//
//     const TMatrizVariacoes m = MontaMatriz(*cdsVariacao, cdsVariacao->MasterRangeRows());
//     for (int l = 0; l < m.Linhas.size(); ++l)
//         for (int c = 0; c < m.Colunas.size(); ++c)
//             if (const int r = m.Linha(l, c); r >= 0) ...
//
// Sizes and colours are told apart by their codes ("varlin", "varcol"), their descriptions being
// only what is shown. A second line for a size and colour already placed (a server that repeats a
// pair) opens a row of its own, with the same size name, so that every line stays reachable.

#include <QString>
#include <QStringList>

#include <vector>

class TMemTable;

struct TMatrizVariacoes {
    QStringList Linhas;
    QStringList Colunas;
    std::vector<int> Celulas; // Linhas.size() x Colunas.size(), row by row; -1 where there is no line

    int Linha(int linha, int coluna) const
    {
        return Celulas[size_t(linha) * size_t(Colunas.size()) + size_t(coluna)];
    }
    // The cell of a stored row; false when the row is not in the table.
    bool Celula(int linhaArmazenada, int& linha, int& coluna) const;
    bool Vazia() const { return Linhas.isEmpty() || Colunas.isEmpty(); }
};

// The table of the stored rows linhas of variacao (fields "varlin", "deslinha", "varcol",
// "descoluna"), in their order.
TMatrizVariacoes MontaMatriz(const TMemTable& variacao, const std::vector<int>& linhas);
