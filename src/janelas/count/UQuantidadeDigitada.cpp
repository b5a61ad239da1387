#include "count/UQuantidadeDigitada.h"

#include "common/URegional.h"
#include "ui/UMemTableModel.h"

#include <cmath>

namespace {

// No count reaches eight digits; an EAN-13 read into the cell does.
constexpr double kQuantidadeAlta = 10'000'000.0;

// Grouped, with the decimals it has and no others.
QString Valor(double valor)
{
    return FormatFloat(QStringLiteral("#,##0.###############"), valor);
}

} // namespace

std::optional<QString> PerguntaDaQuantidade(double valor)
{
    // A value with no number (past the largest) is the field's to refuse, by name.
    if (!std::isfinite(valor))
        return std::nullopt;
    // A negative one is told as such, however large: the minus is the slip to see first.
    if (valor < 0)
        return QStringLiteral("Quantidade negativa (%1). Confirmar?").arg(Valor(valor));
    if (valor >= kQuantidadeAlta)
        return QStringLiteral("Quantidade muito alta (%1). Confirmar?").arg(Valor(valor));
    return std::nullopt;
}

void ConfereQuantidadeDigitada(const QString& texto)
{
    // A blank cell clears the quantity; a text that does not read is the field's to refuse, with
    // its own message.
    double valor = 0;
    if (texto.trimmed().isEmpty() || !TryStrToFloat(texto, valor))
        return;
    if (const std::optional<QString> pergunta = PerguntaDaQuantidade(valor))
        throw EConfirmacao(*pergunta);
}
