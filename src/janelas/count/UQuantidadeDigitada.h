#pragma once
// A quantity typed into a cell that looks like a slip rather than a count: a bar code read into the
// cell by the scanner (eight digits or more before the decimals), or a stray minus. Such a value
// goes in only once the user confirms it; loads, imports and zeroing write theirs without asking.

#include <QString>
#include <optional>

// The question for a quantity that needs confirming, with the value in the regional format
// ("Quantidade muito alta (7.890.000.000.062). Confirmar?"); nothing for an ordinary one.
std::optional<QString> PerguntaDaQuantidade(double valor);

// The check of the quantity columns of the item and variation grids (TGridColumn::ConfereDigitado):
// raises EConfirmacao with the question when the typed text needs it.
void ConfereQuantidadeDigitada(const QString& texto);
