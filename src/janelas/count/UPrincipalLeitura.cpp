// Counting by scanning: the scan band (the field, its mode, what the last scan came to, the last
// five scans, the progress and "Só não contados"), and what a scan does to the item it names. A
// scan is a save like any other: the same events, the same request, the same journal.
#include "count/UPrincipal.h"

#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "common/UDialogos.h"
#include "common/UErros.h"
#include "common/URegional.h"
#include "common/USom.h"
#include "count/UCsv.h"
#include "count/UDiario.h"
#include "count/ULeitura.h"
#include "count/UVariacoes.h"
#include "data/UMemTable.h"
#include "server/UFuncoesHTTP.h"
#include "ui/UDataGrid.h"
#include "ui/UFontes.h"
#include "ui/UMemTableModel.h"
#include "ui/UTeclas.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// How many recent scans the list keeps: ListaLeitura inserts each new line at the top and drops
// lines from the bottom beyond this count. The list's fixed height is sized to five text rows to
// match.
constexpr int kUltimasLeituras = 5;

// Ctrl+Z typed in the scan field undoes the last scan, not the field's own typing.
class TTeclasLeitura : public QObject {
public:
    // The window passed as dono becomes the filter's Qt parent, so the filter is deleted along
    // with it. desfaz is the action run once for each undo key press.
    TTeclasLeitura(QObject* dono, std::function<void()> desfaz)
        : QObject(dono)
        , FDesfaz(std::move(desfaz))
    {
    }

protected:
    // Returning true stops the event, so the line edit never applies its own undo to the typed
    // text.
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        // ShortcutOverride arrives before the key press. Accepting it keeps any shortcut from
        // taking the key, so the press then reaches this filter.
        if (evento->type() == QEvent::ShortcutOverride || evento->type() == QEvent::KeyPress) {
            auto* tecla = static_cast<QKeyEvent*>(evento);
            if (tecla->keyCombination() == kTeclaDesfazLeitura) {
                // Only the KeyPress runs the undo, so the override and the press that follows it
                // undo once, not twice.
                if (evento->type() == QEvent::KeyPress)
                    FDesfaz();
                evento->accept();
                return true;
            }
        }
        // Any other key or event goes on to the field unchanged.
        return QObject::eventFilter(objeto, evento);
    }

private:
    std::function<void()> FDesfaz;
};

// Formats quantities with FloatToStr for the scan list and the undo messages.
QString Numero(double v) { return FloatToStr(v); }

} // namespace

// Builds the scan band hidden and creates an empty index; IniciaLeitura fills it later. This must
// run after MontaGrade, because it connects to DBGrid1's delegate.
void TfrmPrincipal::MontaLeitura()
{
    FIndiceLeitura = std::make_unique<TIndiceLeitura>();
    pnlLeitura = new QFrame(this);
    pnlLeitura->setObjectName(QStringLiteral("pnlLeitura"));
    pnlLeitura->setAutoFillBackground(true);
    QPalette paleta = pnlLeitura->palette();
    paleta.setColor(QPalette::Window, QColor(0xEE, 0xF3, 0xF8));
    pnlLeitura->setPalette(paleta);

    auto* rotulo = new QLabel(QStringLiteral("Leitura"), pnlLeitura);
    rotulo->setFont(FonteSailec(14, true));
    edtLeitura = new QLineEdit(pnlLeitura);
    edtLeitura->setObjectName(QStringLiteral("edtLeitura"));
    edtLeitura->setPlaceholderText(QStringLiteral("Código de barras ou código"));
    edtLeitura->setFont(FonteSailec(15));
    edtLeitura->setMinimumWidth(280);
    edtLeitura->setToolTip(QStringLiteral("Leitura (F2): código de barras ou código do item; 12*código conta 12 de uma vez"));
    rotulo->setBuddy(edtLeitura);
    lblModoLeitura = new QLabel(pnlLeitura);
    lblModoLeitura->setObjectName(QStringLiteral("lblModoLeitura"));
    lblModoLeitura->setFont(FonteSailec(13));
    lblAvisoLeitura = new QLabel(pnlLeitura);
    lblAvisoLeitura->setObjectName(QStringLiteral("lblAvisoLeitura"));
    lblAvisoLeitura->setFont(FonteSailec(13));
    lblProgresso = new QLabel(pnlLeitura);
    lblProgresso->setObjectName(QStringLiteral("lblProgresso"));
    lblProgresso->setFont(FonteSailec(15, true));
    // Fixes the progress label at the width of its widest expected text (seven-digit counts on
    // both sides), so the checkbox and button beside it do not shift as the numbers grow.
    TamanhoDoMaisLargo(lblProgresso, QStringLiteral("Contados: ") + FormatFloat(QStringLiteral("###,##0"), 9999999)
        + QStringLiteral(" de ") + FormatFloat(QStringLiteral("###,##0"), 9999999));
    cbSoNaoContados = new QCheckBox(QStringLiteral("Só não contados"), pnlLeitura);
    cbSoNaoContados->setObjectName(QStringLiteral("cbSoNaoContados"));
    // The checkbox, the button and the list take no focus, so keyboard and scanner input stays in
    // the scan field.
    cbSoNaoContados->setFocusPolicy(Qt::NoFocus);
    btnNaoEncontrados = new QToolButton(pnlLeitura);
    btnNaoEncontrados->setObjectName(QStringLiteral("btnNaoEncontrados"));
    btnNaoEncontrados->setFocusPolicy(Qt::NoFocus);
    btnNaoEncontrados->setToolTip(QStringLiteral("Códigos lidos que não são de nenhum item da contagem"));
    btnNaoEncontrados->setVisible(false);
    lstLeituras = new QListWidget(pnlLeitura);
    lstLeituras->setObjectName(QStringLiteral("lstLeituras"));
    lstLeituras->setFocusPolicy(Qt::NoFocus);
    lstLeituras->setFont(FonteTahoma(12));
    // Five text rows plus 8 pixels for the frame, matching kUltimasLeituras.
    lstLeituras->setFixedHeight(5 * QFontMetrics(lstLeituras->font()).height() + 8);
    lstLeituras->setToolTip(QStringLiteral("Últimas leituras; Ctrl+Z desfaz a última"));

    auto* esquerda = new QVBoxLayout;
    esquerda->setSpacing(4);
    auto* campo = new QHBoxLayout;
    campo->addWidget(rotulo);
    campo->addWidget(edtLeitura);
    campo->addWidget(lblModoLeitura);
    campo->addStretch(1);
    esquerda->addLayout(campo);
    esquerda->addWidget(lblAvisoLeitura);
    auto* progresso = new QHBoxLayout;
    progresso->addWidget(lblProgresso);
    progresso->addSpacing(16);
    progresso->addWidget(cbSoNaoContados);
    progresso->addSpacing(16);
    progresso->addWidget(btnNaoEncontrados);
    progresso->addStretch(1);
    esquerda->addLayout(progresso);
    auto* faixa = new QHBoxLayout(pnlLeitura);
    faixa->setContentsMargins(10, 6, 10, 6);
    faixa->addLayout(esquerda, 3);
    faixa->addWidget(lstLeituras, 2);
    pnlLeitura->setVisible(false);

    // Enter (the scanner's end of code) processes the field's text.
    connect(edtLeitura, &QLineEdit::returnPressed, this, Protege(this, &TfrmPrincipal::ProcessaLeitura));
    // Typing again removes the red background that AvisoLeitura puts on the field after a refused
    // scan.
    connect(edtLeitura, &QLineEdit::textEdited, this, [this] { edtLeitura->setStyleSheet(QString()); });
    // Ctrl+Z inside the field goes through the filter to DesfazLeitura. Elsewhere in the window
    // the shortcut set up below does the same.
    edtLeitura->installEventFilter(new TTeclasLeitura(this, [this] { ExecutaProtegido([this] { DesfazLeitura(); }); }));
    connect(cbSoNaoContados, &QCheckBox::toggled, this, [this](bool v) { ExecutaProtegido([&] { SetSoNaoContados(v); }); });
    connect(btnNaoEncontrados, &QToolButton::clicked, this, Protege(this, &TfrmPrincipal::ExportaNaoEncontrados));
    // The shortcuts are window-wide, so F2, F4 and undo work wherever the focus is inside the
    // workspace.
    auto* f2 = new QShortcut(QKeySequence(kTeclaLeitura), this, this, &TfrmPrincipal::FocaLeitura, Qt::WindowShortcut);
    f2->setObjectName(QStringLiteral("atalhoLeitura"));
    auto* f4 = new QShortcut(QKeySequence(kTeclaModoLeitura), this, this, &TfrmPrincipal::AlternaModoLeitura, Qt::WindowShortcut);
    f4->setObjectName(QStringLiteral("atalhoModoLeitura"));
    auto* desfaz = new QShortcut(QKeySequence(kTeclaDesfazLeitura), this, this, Protege(this, &TfrmPrincipal::DesfazLeitura), Qt::WindowShortcut);
    desfaz->setObjectName(QStringLiteral("atalhoDesfazLeitura"));
    // A quantity typed after a scan in mode "Informar quantidade": Enter stores it and the next scan
    // goes to the field again.
    connect(DBGrid1->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        // Ending any grid edit triggers this, but only a pending "Informar quantidade" edit acts
        // on it. The zero-delay timer runs TerminaInformar after the editor has closed and the
        // event loop resumes.
        if (FInformando)
            QTimer::singleShot(0, this, Protege(this, &TfrmPrincipal::TerminaInformar));
    });
    // A row is hidden only while "Só não contados" is on and its code is in FContados. With the
    // box off, every row passes.
    cdsItens->OnFilterRecord = [this](int linha) {
        return !FSoNaoContados || !FContados.contains(cdsItens->FieldByName(QStringLiteral("codigo"))->IntegerAt(linha));
    };
    AlternaModoLeitura(); // shows the mode ...
    AlternaModoLeitura(); // ... starting at "Somar"
}

void TfrmPrincipal::FocaLeitura()
{
    // Does nothing while the scan band is hidden.
    if (!pnlLeitura->isVisible())
        return;
    // After a window of its own closed, the workspace may not be active yet.
    if (!isActiveWindow())
        activateWindow();
    edtLeitura->setFocus(Qt::ShortcutFocusReason);
    // Selecting the text lets the next scan replace whatever was left in the field.
    edtLeitura->selectAll();
}

void TfrmPrincipal::AlternaModoLeitura()
{
    // Each call flips the mode and shows the new one. The label carries the F4 hint.
    FModoInformar = !FModoInformar;
    lblModoLeitura->setText(FModoInformar ? QStringLiteral("Modo: Informar quantidade (F4)") : QStringLiteral("Modo: Somar (F4)"));
}

void TfrmPrincipal::LimpaLeitura()
{
    // Clears all scan state: the index, the undo history, the counted set, the not-found codes and
    // the band's widgets. AtualizaProgresso then shows 0 of 0 while the index is empty.
    if (FIndiceLeitura)
        FIndiceLeitura->Limpa();
    FLeituras.clear();
    FDesfeitas = 0;
    FInformando = 0;
    FContados.clear();
    FNaoEncontrados.clear();
    lstLeituras->clear();
    lblAvisoLeitura->clear();
    btnNaoEncontrados->setVisible(false);
    edtLeitura->clear();
    edtLeitura->setStyleSheet(QString());
    AtualizaProgresso();
}

void TfrmPrincipal::IniciaLeitura()
{
    // Clears first so the previous count's history and counted set do not carry over. The index is
    // then built from the table's rows and FExigentes before the counted set is rebuilt.
    LimpaLeitura();
    FIndiceLeitura->Monta(*cdsItens, FExigentes);
    RecalculaContados();
}

void TfrmPrincipal::RecalculaContados()
{
    // FContados becomes the union of the journal's counted codes and every row with a nonzero
    // quantity. A row holding 0 still counts if the journal lists it. If the journal lookup
    // throws, the set rests on the table alone.
    FContados.clear();
    if (TDiario* diario = Diario()) {
        if (const std::optional<TContagemDiario> c = ContagemDaTela()) {
            try {
                FContados = diario->Contados(*c);
            } catch (const std::exception&) {
            }
        }
    }
    const TMemField* codigo = cdsItens->FieldByName(QStringLiteral("codigo"));
    const TMemField* quantidade = cdsItens->FieldByName(QStringLiteral("quantidade"));
    // Walks the stored rows rather than the filtered view, so rows hidden by a filter still count.
    // Deleted rows are skipped.
    for (int r = 0, n = cdsItens->StoredRowCount(); r < n; ++r)
        if (!cdsItens->IsDeletedRow(r) && quantidade->FloatAt(r) != 0)
            FContados.insert(codigo->IntegerAt(r));
    AtualizaProgresso();
    // Refilters so that items found counted leave the view when "Só não contados" is on.
    if (FSoNaoContados)
        cdsItens->RefreshFilter();
}

bool TfrmPrincipal::ItemContado(qint64 codigo) const { return FContados.contains(codigo); }

int TfrmPrincipal::ItensContados() const
{
    // Items no longer in the table (none, while a count is open) are not counted.
    return int(FContados.size());
}

void TfrmPrincipal::AtualizaProgresso()
{
    // The total is the number of indexed items, or 0 before the index exists.
    const int total = FIndiceLeitura ? int(FIndiceLeitura->Tamanho()) : 0;
    lblProgresso->setText(QStringLiteral("Contados: ") + FormatFloat(QStringLiteral("###,##0"), ItensContados())
        + QStringLiteral(" de ") + FormatFloat(QStringLiteral("###,##0"), total));
}

void TfrmPrincipal::SetSoNaoContados(bool valor)
{
    // Stores any pending grid edit before the rows shown change under it.
    GravaEdicaoPendente();
    FSoNaoContados = valor;
    // Setting the box emits toggled, which calls this again with the same value. The check stops
    // that second call from setting the box once more.
    if (cbSoNaoContados->isChecked() != valor)
        cbSoNaoContados->setChecked(valor);
    FiltraItens();
    DisplayQtdeRegistros();
}

void TfrmPrincipal::AvisoLeitura(const QString& texto, bool erro)
{
    lblAvisoLeitura->setText(texto);
    QPalette p = lblAvisoLeitura->palette();
    // Errors are shown in red, other notices in dark blue. Only errors also tint the field and
    // beep.
    p.setColor(QPalette::WindowText, erro ? QColor(0xC6, 0x28, 0x28) : Cores::AzulEscuro);
    lblAvisoLeitura->setPalette(p);
    if (erro) {
        edtLeitura->setStyleSheet(QStringLiteral("QLineEdit { background: #FFD6D6; }"));
        BipeRecusa();
    }
}

bool TfrmPrincipal::PosicionaItem(qint64 codigo)
{
    // Tries the current view first. If the grid search hides the item, the search is cleared and
    // the lookup retried. Returns false when some other filter still hides it.
    if (cdsItens->Locate(QStringLiteral("codigo"), codigo))
        return true;
    if (!FFiltroDBGrid.isEmpty()) {
        FFiltroDBGrid.clear();
        FiltraItens();
        DisplayQtdeRegistros();
        if (cdsItens->Locate(QStringLiteral("codigo"), codigo)) {
            AvisoLeitura(QStringLiteral("A pesquisa da grade foi retirada para mostrar o item lido."), false);
            return true;
        }
    }
    return false;
}

void TfrmPrincipal::ProcessaLeitura()
{
    // The field is read and cleared first, so the next scan starts empty even when this one is
    // refused.
    const QString texto = edtLeitura->text();
    edtLeitura->clear();
    edtLeitura->setFocus();
    // Scans count only while the count's status is stAberta. Blank input is ignored.
    if (FStatus != stAberta || texto.trimmed().isEmpty())
        return;
    GravaEdicaoPendente();
    // Turns the text into a code and a quantity; per the field's tooltip, "12*código" gives 12.
    const std::optional<TLeitura> leitura = LeLeitura(texto);
    if (!leitura) {
        AvisoLeitura(QStringLiteral("Leitura inválida: ") + texto.trimmed(), true);
        return;
    }
    if (const std::optional<QString> recusa = RecusaDoMultiplicador(*leitura)) {
        AvisoLeitura(*recusa, true);
        return;
    }
    const int linha = FIndiceLeitura->Procura(leitura->Codigo);
    if (linha < 0) {
        // A listed exigente code outside this count gets its own message and is not added to the
        // not-found list.
        if (const std::optional<TItemExigente> e = FIndiceLeitura->Exigente(leitura->Codigo)) {
            AvisoLeitura(MensagemExigente(*e) + QStringLiteral(": fora desta contagem."), true);
            return;
        }
        // Each unknown code is kept once, in the order it was first read. The button shows how
        // many there are.
        if (!FNaoEncontrados.contains(leitura->Codigo))
            FNaoEncontrados << leitura->Codigo;
        btnNaoEncontrados->setText(QStringLiteral("Não encontrados: %1").arg(FNaoEncontrados.size()));
        btnNaoEncontrados->setVisible(true);
        AvisoLeitura(QStringLiteral("Código não encontrado: ") + leitura->Codigo, true);
        return;
    }
    // Procura gives a stored row. The item's code is read from it so the item can be located in
    // the view by code.
    const qint64 codigo = cdsItens->FieldByName(QStringLiteral("codigo"))->IntegerAt(linha);
    // A "*" in the text makes a scan add its quantity even in "Informar quantidade" mode.
    const bool multiplicado = texto.contains(u'*');
    lblAvisoLeitura->clear();
    // "Só não contados", or the negatives hidden, may keep a counted item out of view: it is
    // counted all the same, and leaves the view again afterwards.
    std::optional<TFiltroSuspenso> suspenso;
    // If the item is out of view, suspenso holds a TFiltroSuspenso on the table while the item is
    // located and written. Resetting suspenso ends that, and the item leaves the view again.
    if (!PosicionaItem(codigo)) {
        suspenso.emplace(cdsItens);
        if (!cdsItens->Locate(QStringLiteral("codigo"), codigo))
            return;
    }
    TMemField* quantidade = cdsItens->FieldByName(QStringLiteral("quantidade"));
    const QString nome = cdsItens->FieldByName(QStringLiteral("nome"))->AsString().trimmed();
    const double antes = quantidade->AsFloat();
    // Items with a grid get their quantity in the variations window. The scan is recorded as it
    // stands after that call, marked not undoable, so undo stops at it.
    if (cdsItens->FieldByName(QStringLiteral("obrigagrade"))->AsBoolean()) {
        suspenso.reset();
        frmVariacoes->FocoNaQuantidade = true;
        DBGrid1EditButtonClick();
        RegistraLeitura({ codigo, nome, antes, cdsItens->FieldByName(QStringLiteral("quantidade"))->AsFloat(), false });
        // Once the main window is active again: its activation gives the focus back to where it was.
        QTimer::singleShot(0, this, &TfrmPrincipal::FocaLeitura);
        return;
    }
    // "Informar quantidade" mode: nothing is written yet. The item's quantity cell is opened, and
    // FInformando and FAntesInformando wait for TerminaInformar.
    if (FModoInformar && !multiplicado) {
        suspenso.reset();
        // The item's quantity opened for typing; Enter there stores it (TerminaInformar).
        if (!cdsItens->Locate(QStringLiteral("codigo"), codigo))
            return;
        FInformando = codigo;
        FAntesInformando = antes;
        const QModelIndex celula = dsItens->index(dsItens->CurrentRow(), dsItens->ColumnOfField(QStringLiteral("quantidade")));
        DBGrid1->setFocus();
        DBGrid1->setCurrentIndex(celula);
        DBGrid1->edit(celula);
        return;
    }
    // "Somar" mode. Example: quantity 3, scan "12*código", so 15 is stored and the list shows "+12
    // = 15". If the write fails, GravaQuantidadeLida throws and the scan is not recorded.
    GravaQuantidadeLida(antes + leitura->Quantidade);
    RegistraLeitura({ codigo, nome, antes, antes + leitura->Quantidade, true });
    suspenso.reset();
    // Refilters so that the item, now counted, leaves the view.
    if (FSoNaoContados)
        cdsItens->RefreshFilter();
}

void TfrmPrincipal::TerminaInformar()
{
    // Clearing FInformando first means a later closeEditor, or a second call, finds 0 and does
    // nothing.
    const qint64 codigo = std::exchange(FInformando, 0);
    if (!codigo)
        return;
    GravaEdicaoPendente();
    // Antes is the quantity from before the cell was opened, and Depois is read after the pending
    // edit is stored.
    if (cdsItens->Locate(QStringLiteral("codigo"), codigo))
        RegistraLeitura({ codigo, cdsItens->FieldByName(QStringLiteral("nome"))->AsString().trimmed(), FAntesInformando,
            cdsItens->FieldByName(QStringLiteral("quantidade"))->AsFloat(), true });
    FocaLeitura();
}

void TfrmPrincipal::RegistraLeitura(const TLeituraFeita& leitura)
{
    // A scan after an undo starts a new line of scans: the undone ones are gone.
    FLeituras.resize(FLeituras.size() - FDesfeitas);
    FDesfeitas = 0;
    FLeituras.append(leitura);
    // The item counts once scanned, even if the result is 0.
    FContados.insert(leitura.Codigo);
    AtualizaProgresso();
    // The sign comes from Numero for negative values. A "+" is added for zero or more.
    const double somado = leitura.Depois - leitura.Antes;
    ListaLeitura(QStringLiteral("%1  %2  %3%4 = %5")
                     .arg(leitura.Codigo)
                     .arg(leitura.Nome, somado >= 0 ? QStringLiteral("+") : QString(), Numero(somado), Numero(leitura.Depois)));
}

void TfrmPrincipal::ListaLeitura(const QString& texto)
{
    // Newest line on top; the oldest beyond kUltimasLeituras is deleted.
    lstLeituras->insertItem(0, texto);
    while (lstLeituras->count() > kUltimasLeituras)
        delete lstLeituras->takeItem(lstLeituras->count() - 1);
}

void TfrmPrincipal::GravaQuantidadeLida(double quantidade)
{
    // On a failed Post the row goes back and the error is rethrown, so the caller's next steps
    // (recording the scan, or counting the undo) do not run.
    cdsItens->Edit();
    cdsItens->FieldByName(QStringLiteral("quantidade"))->SetAsFloat(quantidade);
    try {
        cdsItens->Post();
    } catch (...) {
        // Not counted (or not undone): the row goes back to what it held, and the failure is told.
        cdsItens->Cancel();
        throw;
    }
}

void TfrmPrincipal::DesfazLeitura()
{
    if (FStatus != stAberta)
        return;
    GravaEdicaoPendente();
    // The last scan not yet undone; scans of items with a grid are left to their window.
    qsizetype i = FLeituras.size() - FDesfeitas - 1;
    // When the history is empty or a grid scan comes next, nothing is undone. Scans before a grid
    // scan stay out of reach until a new scan clears the undone tail.
    if (i < 0 || !FLeituras[i].Desfazivel) {
        AvisoLeitura(QStringLiteral("Nada a desfazer."), false);
        FocaLeitura();
        return;
    }
    const TLeituraFeita leitura = FLeituras[i];
    std::optional<TFiltroSuspenso> suspenso;
    if (!cdsItens->Locate(QStringLiteral("codigo"), leitura.Codigo)) {
        suspenso.emplace(cdsItens);
        if (!cdsItens->Locate(QStringLiteral("codigo"), leitura.Codigo))
            return;
    }
    TMemField* quantidade = cdsItens->FieldByName(QStringLiteral("quantidade"));
    // agora may differ from the scan's Depois if the quantity was edited by hand since. Undo
    // restores Antes and shows the real change. Example: Antes 3, now 15, so "-12 = 3".
    const double agora = quantidade->AsFloat();
    GravaQuantidadeLida(leitura.Antes);
    // Counted as undone only after the write succeeds.
    ++FDesfeitas;
    ListaLeitura(QStringLiteral("Desfeito: %1  %2  %3 = %4")
                     .arg(leitura.Codigo)
                     .arg(leitura.Nome, Numero(leitura.Antes - agora), Numero(leitura.Antes)));
    AvisoLeitura(QStringLiteral("Leitura desfeita: %1 volta a %2.").arg(leitura.Nome, Numero(leitura.Antes)), false);
    suspenso.reset();
    if (FSoNaoContados)
        cdsItens->RefreshFilter();
    FocaLeitura();
}

void TfrmPrincipal::ExportaNaoEncontrados()
{
    if (FNaoEncontrados.isEmpty())
        return;
    // Lists at most 20 codes. Example: 23 codes give 20 lines and "e mais 3."
    constexpr qsizetype kMostrados = 20;
    QString texto = QStringLiteral("Códigos lidos que não são de nenhum item da contagem (%1):").arg(FNaoEncontrados.size());
    for (qsizetype i = 0; i < qMin(FNaoEncontrados.size(), kMostrados); ++i)
        texto += QStringLiteral("\r\n") + FNaoEncontrados[i];
    if (FNaoEncontrados.size() > kMostrados)
        texto += QStringLiteral("\r\ne mais %1.").arg(FNaoEncontrados.size() - kMostrados);
    texto += QStringLiteral("\r\n\r\nExportá-los para um arquivo CSV?");
    // Declining only returns the focus to the scan field.
    if (!Pergunta(texto, false)) {
        FocaLeitura();
        return;
    }
    const std::optional<QString> arquivo = EscolheArquivo(this, false);
    if (arquivo) {
        // A "Codigo" header, then one unknown code per line.
        GravaLinhasAnsi(*arquivo, QStringList { QStringLiteral("Codigo") } + FNaoEncontrados);
        Alerta(QStringLiteral("Dados exportados com sucesso"), mtWarning, true, 0);
    }
    FocaLeitura();
}
