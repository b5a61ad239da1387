#pragma once
// Counting by scanning: what a scan reads ("7891234567895", or "12*7891234567895" for twelve at once),
// and the index that finds the item a code names among the count's items without walking them: by
// bar code exactly, then by item code. Items the count left out for a serial number or a lot are
// known too, so that a scan of one says why it does not count.

#include "count/ULeituraContagem.h"

#include <QHash>
#include <QString>

#include <optional>

class TMemTable;

struct TLeitura {
    QString Codigo; // as read, blanks trimmed
    double Quantidade = 1; // the multiplier, 1 without one
};
// Empty or unusable text (a multiplier that is not a positive number, nothing after "*"): nothing.
std::optional<TLeitura> LeLeitura(const QString& texto);
// A multiplier of eight digits or more is a bar code read into it, not a quantity anyone counted:
// what to tell the user ("Quantidade muito alta: 7.890.000.000.062"); nothing for an ordinary one.
std::optional<QString> RecusaDoMultiplicador(const TLeitura& leitura);

class TIndiceLeitura {
public:
    // The item rows of the table (fields "codigo" and "barras"), stored rows; the items left out.
    void Monta(const TMemTable& itens, const QList<TItemExigente>& exigentes);
    void Limpa();
    // The stored row of the item the code names: its bar code, else its item code; -1 for none.
    int Procura(const QString& codigo) const;
    // The stored row of the item with this bar code; -1 for none (item codes are not looked at).
    int ProcuraBarras(const QString& barras) const { return FPorBarras.value(barras, -1); }
    // An item left out that the code names.
    std::optional<TItemExigente> Exigente(const QString& codigo) const;
    qsizetype Tamanho() const { return FPorCodigo.size(); }

private:
    QHash<QString, int> FPorBarras;
    QHash<qint64, int> FPorCodigo;
    QHash<QString, TItemExigente> FExigentesBarras;
    QHash<qint64, TItemExigente> FExigentesCodigo;
};

// What the band says of an item left out: "Item 123 - NOME exige número de série".
QString MensagemExigente(const TItemExigente& item);
