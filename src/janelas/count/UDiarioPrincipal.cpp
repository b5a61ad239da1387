// The workspace and the journal of saves: the marks of the items waiting to be sent or refused, the
// bottom band's count, the sending in the background and what it has to tell the user, the saves
// put back after a crash, and the counts left with saves that never reached the server.
#include "count/UPrincipal.h"

#include "app/UClassesZelvo.h"
#include "app/UDM.h"
#include "common/UDialogos.h"
#include "common/UErros.h"
#include "common/UFuncoes.h"
#include "common/URegional.h"
#include "count/UCsv.h"
#include "count/UDiario.h"
#include "count/UEnvioDiario.h"
#include "data/UMemTable.h"
#include "server/UFuncoesHTTP.h"
#include "ui/UMemTableModel.h"

#include <QApplication>
#include <QLabel>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

// This is the mark colour for an item waiting to be sent. The next line is the colour for a
// refused item.
const QColor kCorPendente { 0xE0, 0x8A, 0x00 };
const QColor kCorRecusado { 0xC6, 0x28, 0x28 };

// For example, Itens(1, …) gives "1 item …" and Itens(3, …) gives "3 itens …". Zero takes the
// plural.
QString Itens(int n, const QString& singular, const QString& plural)
{
    return QString::number(n) + u' ' + (n == 1 ? singular : plural);
}

} // namespace

// This returns null unless LigaDiario has created the sender and DM exists, so callers read null
// as "no journal".
TDiario* TfrmPrincipal::Diario() const { return FEnvio && DM ? &DM->Diario() : nullptr; }

// A count in the journal is keyed by server URL, company document, branch and opening time. With
// no valid opening time, there is no count to key.
std::optional<TContagemDiario> TfrmPrincipal::ContagemDaTela() const
{
    if (!FDataHoraAbertura.isValid())
        return std::nullopt;
    return TContagemDiario { GetURLBase(), Filial->docmat(), Filial->codfil(), FDataHoraAbertura };
}

// Unlike ContagemDaTela, this answers only while the count is open. During a load, or after a
// failed one, the sender gets no context.
std::optional<TContagemDiario> TfrmPrincipal::ContagemDiario() const
{
    return FStatus == stAberta ? ContagemDaTela() : std::nullopt;
}

void TfrmPrincipal::IniciaDiario()
{
    // The timer polls every 100 ms. MostraAvisos returns without stopping it while something
    // blocks, so the warnings wait for a free moment.
    FRelogioAvisos = new QTimer(this);
    FRelogioAvisos->setInterval(100);
    connect(FRelogioAvisos, &QTimer::timeout, this, &TfrmPrincipal::MostraAvisos);
    // The grid asks for a mark row by row, looked up by the item code at that row. The empty check
    // avoids a field lookup for every row when nothing is marked.
    dsItens->DefineMarcas([this](int linha) -> std::optional<TMarcaLinha> {
        if (FMarcas.isEmpty())
            return std::nullopt;
        const auto m = FMarcas.constFind(cdsItens->FieldByName(QStringLiteral("codigo"))->IntegerAt(linha));
        if (m == FMarcas.constEnd())
            return std::nullopt;
        if (m->Recusado)
            return TMarcaLinha { QStringLiteral("✖"), kCorRecusado, QStringLiteral("Recusado pelo servidor: ") + m->Mensagem };
        return TMarcaLinha { QStringLiteral("●"), kCorPendente, QStringLiteral("Aguardando envio ao servidor") };
    });
}

void TfrmPrincipal::LigaDiario()
{
    // A second call, or a call with no DM, does nothing, so the sender is only created once.
    if (!DM || FEnvio)
        return;
    // The sender asks for this context before it sends. It gets nothing while there is no open
    // count or while updates to the server are off, as during a load. A total without a value is
    // sent as 0.
    FEnvio = new TEnvioDiario(DM->Diario(), [this]() -> std::optional<TEnvioDiario::TContexto> {
        const std::optional<TContagemDiario> contagem = ContagemDiario();
        if (!contagem || !FAtualizaItensServidor)
            return std::nullopt;
        const QVariant total = cdsItens->AggregateByName(QStringLiteral("totalinventario"))->Value();
        return TEnvioDiario::TContexto { *contagem, Filial->token(), total.isValid() ? total.toDouble() : 0.0 };
    }, this);
    // A successful send closes the outage, so the next outage is announced again.
    connect(FEnvio, &TEnvioDiario::Enviado, this, [this](qint64 codigo) {
        FimDaQueda();
        MarcaItem(codigo, TMarcaItem::Nenhuma);
    });
    connect(FEnvio, &TEnvioDiario::Recusado, this, [this](qint64 codigo, const QString& mensagem) {
        MarcaItem(codigo, TMarcaItem::Recusado, mensagem);
        // During a closing its own message names every refused item.
        if (!FDrenando)
            Avisa(QStringLiteral("O servidor recusou o item %1: %2").arg(codigo).arg(mensagem));
    });
    connect(FEnvio, &TEnvioDiario::SemResposta, this, &TfrmPrincipal::ComecaQueda);
    // Renewing the token needs a dialog, so it is only flagged here. MostraAvisos does the renewal
    // when no window or wait is in the way.
    connect(FEnvio, &TEnvioDiario::TokenExpirado, this, [this] {
        FRenovaToken = true;
        FRelogioAvisos->start();
    });
    // A journal that failed to open is reported once, when the sender is connected.
    if (!DM->FalhaAbertura().isEmpty())
        Avisa(QStringLiteral("O diário local não pôde ser aberto (%1). As quantidades desta sessão serão guardadas "
                             "só na memória até chegarem ao servidor.")
                  .arg(DM->FalhaAbertura()));
}

TfrmPrincipal::TMarcaItem TfrmPrincipal::MarcaDoItem(qint64 codigo) const
{
    const auto m = FMarcas.constFind(codigo);
    if (m == FMarcas.constEnd())
        return TMarcaItem::Nenhuma;
    return m->Recusado ? TMarcaItem::Recusado : TMarcaItem::Pendente;
}

// FQtdePendentes counts only pending marks, not refused ones. Any old pending mark is subtracted
// first and the new one added after. For example, pending→refused gives −1+0, refused→pending
// gives 0+1, and pending→pending gives −1+1, so repeats never double count.
void TfrmPrincipal::MarcaItem(qint64 codigo, TMarcaItem marca, const QString& mensagem)
{
    const auto antes = FMarcas.constFind(codigo);
    if (antes != FMarcas.constEnd() && !antes->Recusado)
        --FQtdePendentes;
    if (marca == TMarcaItem::Nenhuma)
        FMarcas.remove(codigo);
    else
        FMarcas.insert(codigo, TMarca { marca == TMarcaItem::Recusado, mensagem });
    if (marca == TMarcaItem::Pendente)
        ++FQtdePendentes;
    AtualizaPendentes();
    dsItens->MarcasMudaram();
}

void TfrmPrincipal::LimpaMarcas()
{
    // The sender is stopped first. Then the marks, the pending count and any pending token renewal
    // are all reset, and the label and grid are refreshed.
    if (FEnvio)
        FEnvio->Para();
    FMarcas.clear();
    FQtdePendentes = 0;
    FRenovaToken = false;
    AtualizaPendentes();
    dsItens->MarcasMudaram();
}

void TfrmPrincipal::AtualizaPendentes()
{
    // The label shows only while something is pending. Its text is left stale when hidden, because
    // it is not visible.
    lblPendentes->setVisible(FQtdePendentes > 0);
    if (FQtdePendentes > 0)
        lblPendentes->setText(QStringLiteral("Sem conexão: ")
            + Itens(FQtdePendentes, QStringLiteral("item aguardando envio"), QStringLiteral("itens aguardando envio")));
}

void TfrmPrincipal::ComecaQueda()
{
    // Once per outage; a closing's own message tells of it when the closing is what found it.
    if (!FQuedaAvisada) {
        FQuedaAvisada = true;
        if (!FDrenando)
            Avisa(MsgSemConexao);
    }
    if (FEnvio)
        FEnvio->Agenda();
}

// The outage flag is cleared by a successful send and by RestauraDiario.
void TfrmPrincipal::FimDaQueda() { FQuedaAvisada = false; }

void TfrmPrincipal::Avisa(const QString& mensagem)
{
    // The same text queued twice is shown once. Warnings are shown in the order they were first
    // queued.
    if (!FAvisos.contains(mensagem))
        FAvisos << mensagem;
    FRelogioAvisos->start();
}

void TfrmPrincipal::MostraAvisos()
{
    // Never over a request being waited for (its loop holds the user's input), a wait window, or
    // a dialog the user is working in: the next turn will do.
    if (EsperasEmCurso() > 0 || AguardeAtivo() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    // The timer stops before the modal messages, so an Avisa made while one is open starts it
    // again for the next turn.
    FRelogioAvisos->stop();
    while (!FAvisos.isEmpty())
        MostraErro(EZelvo(FAvisos.takeFirst()));
    // std::exchange reads and clears the flag in one step, so several TokenExpirado signals lead
    // to one renewal. A failed renewal is shown and the sender resumes with false.
    if (std::exchange(FRenovaToken, false) && FEnvio) {
        std::optional<QString> token;
        try {
            token = RenovaTokenExpirado();
        } catch (const std::exception& e) {
            MostraErro(e);
        }
        FEnvio->Retoma(token.has_value());
    }
}

void TfrmPrincipal::RestauraDiario()
{
    // The marks start empty, and the next outage is to be announced afresh.
    LimpaMarcas();
    FQuedaAvisada = false;
    TDiario* diario = Diario();
    const std::optional<TContagemDiario> contagem = ContagemDaTela();
    if (!diario || !contagem)
        return;
    QList<TLancamento> pendentes, recusados;
    // If the journal cannot be read, a warning is queued and the server's values stay unmarked.
    try {
        pendentes = diario->Pendentes(*contagem);
        recusados = diario->Recusados(*contagem);
    } catch (const std::exception& e) {
        Avisa(MensagemDe(e));
        return;
    }
    TMemField* quantidade = cdsItens->FieldByName(QStringLiteral("quantidade"));
    TMemField* custo = cdsItens->FieldByName(QStringLiteral("custounitario"));
    TMemField* varlin = cdsVariacao->FieldByName(QStringLiteral("varlin"));
    TMemField* varcol = cdsVariacao->FieldByName(QStringLiteral("varcol"));
    TMemField* qtdeLinha = cdsVariacao->FieldByName(QStringLiteral("quantidade"));
    // The values typed and not yet on the server go back where the user left them, over what the
    // server sent: the lines first (an item with a grid takes their sum as they are stored), then
    // the item with its unit cost.
    const auto devolve = [&](const TLancamento& l) {
        // An item not among the loaded rows is skipped and gets no mark.
        if (!cdsItens->Locate(QStringLiteral("codigo"), l.Codigo))
            return false;
        // An item with a grid keeps its quantity read-only for the user; here it takes its lines'
        // sum, as when the variation window closes. The load's end sets it back for the first row.
        quantidade->SetReadOnly(false);
        // Every row cdsVariacao holds at this point is checked against the saved lines. For
        // example, a saved line (2, 3) with 5 sets the row with varlin 2 and varcol 3 to 5. Rows
        // with no saved line keep the server's value.
        cdsVariacao->First();
        while (!cdsVariacao->Eof()) {
            for (const TLinhaVariacao& linha : l.Linhas) {
                if (linha.VarLin == varlin->AsInteger() && linha.VarCol == varcol->AsInteger()) {
                    cdsVariacao->Edit();
                    qtdeLinha->SetAsFloat(linha.Quantidade);
                    cdsVariacao->Post();
                    break;
                }
            }
            cdsVariacao->Next();
        }
        cdsItens->Edit();
        custo->SetAsFloat(l.CustoUnitario);
        quantidade->SetAsFloat(l.Quantidade());
        cdsItens->Post();
        return true;
    };
    // Refused entries are handled after pending ones. A code found in both ends up with the
    // refused mark, because insert replaces the earlier mark.
    for (const TLancamento& l : pendentes)
        if (devolve(l))
            FMarcas.insert(l.Codigo, TMarca { false, QString() });
    for (const TLancamento& l : recusados)
        if (devolve(l))
            FMarcas.insert(l.Codigo, TMarca { true, l.Mensagem });
    // The pending count is rebuilt from the map, so a code that was in both lists is counted only
    // by its final mark.
    FQtdePendentes = 0;
    for (const TMarca& m : std::as_const(FMarcas))
        FQtdePendentes += m.Recusado ? 0 : 1;
    AtualizaPendentes();
    dsItens->MarcasMudaram();
}

void TfrmPrincipal::AvisaOutrasContagens()
{
    TDiario* diario = Diario();
    // Without a token, nobody is signed in, so nothing is checked.
    if (!diario || Filial->token().isEmpty())
        return;
    QList<TContagemDiario> outras;
    try {
        // The open count is left out by its opening time. When no count is open, an invalid time
        // is passed.
        outras = diario->OutrasComPendentes(GetURLBase(), Filial->docmat(), Filial->codfil(),
            FStatus == stAberta ? FDataHoraAbertura : QDateTime());
    } catch (const std::exception& e) {
        MostraErro(e);
        return;
    }
    for (const TContagemDiario& c : outras) {
        const int n = int(diario->Pendentes(c).size() + diario->Recusados(c).size());
        // Counts that have nothing left in the journal are skipped without a question.
        if (n == 0)
            continue;
        const QString texto = n == 1
            ? QStringLiteral("A contagem de %1 não está mais aberta no servidor, e 1 item digitado nela nunca chegou a ele. "
                             "Exportá-lo para um arquivo CSV? Se não, será lembrado na próxima vez.")
                  .arg(DataHoraTexto(c.DataHora))
            : QStringLiteral("A contagem de %1 não está mais aberta no servidor, e %2 itens digitados nela nunca chegaram a "
                             "ele. Exportá-los para um arquivo CSV? Se não, serão lembrados na próxima vez.")
                  .arg(DataHoraTexto(c.DataHora))
                  .arg(n);
        // A "no" leaves the journal untouched, so the same question comes back next time.
        if (!Pergunta(texto, true))
            continue;
        const std::optional<QString> arquivo = EscolheArquivo(this, false);
        if (!arquivo)
            continue;
        // If the export throws, MarcaExportados is not reached and the entries stay in the
        // journal. The error is shown and the loop goes on to the next count.
        ExecutaProtegido([&] {
            ExportaLancamentos(c, *arquivo);
            diario->MarcaExportados(c);
            Alerta(QStringLiteral("Dados exportados com sucesso"), mtWarning, true, 0);
        });
    }
}

void TfrmPrincipal::ExportaLancamentos(const TContagemDiario& contagem, const QString& arquivo)
{
    TDiario* diario = Diario();
    QList<TLancamento> lancamentos = diario->Pendentes(contagem);
    lancamentos += diario->Recusados(contagem);
    // Name and bar code from the items on screen when the item is there (the same branch's
    // catalogue); empty otherwise.
    const TMemField* codigo = cdsItens->FieldByName(QStringLiteral("codigo"));
    const TMemField* nome = cdsItens->FieldByName(QStringLiteral("nome"));
    const TMemField* barras = cdsItens->FieldByName(QStringLiteral("barras"));
    // Code maps to row, built once, so that each entry is found without moving the items' cursor.
    QHash<qint64, int> linhas;
    for (int i = 0, n = cdsItens->RecordCount(); i < n; ++i)
        linhas.insert(codigo->IntegerAt(cdsItens->RowAt(i)), cdsItens->RowAt(i));
    QStringList Str { CabecalhoCsv };
    for (const TLancamento& l : lancamentos) {
        // This gives −1 when the item is not among the loaded rows. The name and bar code are then
        // written empty.
        const int r = linhas.value(l.Codigo, -1);
        Str << LinhaCsv(l.Codigo, r >= 0 ? nome->StringAt(r) : QString(), r >= 0 ? barras->StringAt(r) : QString(),
            l.Quantidade(), l.CustoUnitario);
    }
    GravaLinhasAnsi(arquivo, Str);
}

bool TfrmPrincipal::ConfirmaSaidaComPendentes()
{
    // With nothing pending, the program exits without asking. Refused items alone never trigger
    // this question.
    if (FQtdePendentes == 0)
        return true;
    const QString texto = FQtdePendentes == 1
        ? QStringLiteral("Há 1 item não enviado ao servidor. Sair assim mesmo? Ele será enviado na próxima vez.")
        : QStringLiteral("Há %1 itens não enviados ao servidor. Sair assim mesmo? Eles serão enviados na próxima vez.")
              .arg(FQtdePendentes);
    return Pergunta(texto, true);
}

void TfrmPrincipal::EnviaPendentesAntesDeEncerrar()
{
    // The check is on marks, not the pending count, so a closing with only refused items still
    // reaches the failure message.
    if (!FEnvio || FMarcas.isEmpty())
        return;
    TEnvioDiario::TResultado r;
    {
        // The wait window and FDrenando last only for the send. While FDrenando is set, per-item
        // refusals and the outage notice are not queued; the message below covers them.
        TAguardeEscopo aguarde(QStringLiteral("Aguarde... Enviando ") + Itens(FQtdePendentes,
            QStringLiteral("item pendente"), QStringLiteral("itens pendentes")));
        const QScopedValueRollback drenando(FDrenando, true);
        r = FEnvio->EnviaTodos();
    }
    // The refused count is taken after the send, since the send itself can refuse more items.
    const int recusados = ItensRecusados();
    if (r.SemResposta == 0 && recusados == 0)
        return;
    QStringList motivos;
    if (r.SemResposta > 0)
        motivos << Itens(r.SemResposta, QStringLiteral("item não pôde ser enviado ao servidor (sem conexão)"),
            QStringLiteral("itens não puderam ser enviados ao servidor (sem conexão)"));
    if (recusados > 0) {
        QStringList recusas;
        for (auto m = FMarcas.constBegin(); m != FMarcas.constEnd(); ++m)
            if (m->Recusado)
                recusas << QString::number(m.key()) + QStringLiteral(": ") + m->Mensagem;
        // The sort is on text, so "12: …" comes before "3: …".
        recusas.sort();
        motivos << Itens(recusados, QStringLiteral("item foi recusado pelo servidor e deve ser digitado de novo"),
                       QStringLiteral("itens foram recusados pelo servidor e devem ser digitados de novo"))
                + QStringLiteral(" (") + recusas.join(QStringLiteral("; ")) + u')';
    }
    // The caller's closing stops here. For example: "A contagem não foi encerrada: 2 itens não
    // puderam ser enviados ao servidor (sem conexão); 1 item foi recusado pelo servidor e deve ser
    // digitado de novo (17: motivo)."
    throw EZelvo(QStringLiteral("A contagem não foi encerrada: ") + motivos.join(QStringLiteral("; ")) + u'.');
}
