#pragma once
// The index definitions of an in-memory table (TMemTable, data/UMemTable.h), and the scope helpers
// that set parts of its view aside for a while: the filter, the sort and the notifications to views.

#include <QString>

struct TIndexDef {
    QString Name;
    QString Fields; // field names separated by ";"
    bool Descending = false;
};

class TMemTable;

// Switches a table's filter off for a scope and back on at its end, on every path (only when it
// was on, and only when asked to).
class TFiltroSuspenso {
public:
    explicit TFiltroSuspenso(TMemTable* tabela, bool suspender = true);
    ~TFiltroSuspenso();
    TFiltroSuspenso(const TFiltroSuspenso&) = delete;
    TFiltroSuspenso& operator=(const TFiltroSuspenso&) = delete;

private:
    TMemTable* FTabela;
    bool FReativar;
};

// Puts a table's rows in the order they were added for a scope and its sort back at its end, so
// that a walk which changes the sorted field does not move the rows it has still to visit. A row
// left in editing by a failure keeps the added order (restoring the sort would store the row).
class TOrdemSuspensa {
public:
    explicit TOrdemSuspensa(TMemTable* tabela);
    ~TOrdemSuspensa();
    TOrdemSuspensa(const TOrdemSuspensa&) = delete;
    TOrdemSuspensa& operator=(const TOrdemSuspensa&) = delete;

private:
    TMemTable* FTabela;
    QString FIndice;
    QString FCampos;
};

// Views of the table are not told of its changes for a scope (DisableControls), and are brought
// up to date when it ends (EnableControls), also when it ends with an error.
class TControlesDesligados {
public:
    explicit TControlesDesligados(TMemTable* tabela);
    ~TControlesDesligados();
    TControlesDesligados(const TControlesDesligados&) = delete;
    TControlesDesligados& operator=(const TControlesDesligados&) = delete;

private:
    TMemTable* FTabela;
};
