/*
 * Builds the variations window, where the current item's variation lines are shown from the main
 * window's tables in one of two views. The list view is a grid bound to dsVariacao, and the matrix
 * view is a size-by-colour table built from cdsVariacao. A footer holds the confirm button, a
 * search notice, a scan notice and a hint about which key switches views. DefineVisao switches
 * views; it first confirms whatever the visible view is editing and stores the choice in the
 * settings. While the window is shown, an application-wide event filter sends key presses to
 * FormKeyDown. Every way out passes through done, which confirms both grids and posts the edited
 * line before the dialog ends.
 */
#include "count/UVariacoes.h"

#include "app/UAplicacao.h"
#include "common/UDialogos.h"
#include "common/URegional.h"
#include "common/URegistro.h"
#include "count/UCorposContagem.h"
#include "count/UGradeMatriz.h"
#include "count/ULeitura.h"
#include "count/UPesquisa.h"
#include "count/UPrincipal.h"
#include "count/UQuantidadeDigitada.h"
#include "data/UMemTable.h"
#include "ui/UBotaoImagem.h"
#include "ui/UDataGrid.h"
#include "ui/UFontes.h"
#include "ui/UMemTableModel.h"
#include "ui/UTeclas.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

TfrmVariacoes* frmVariacoes = nullptr;

namespace {

// The settings name under which DefineVisao writes the view. The constructor reads the same name
// as a literal, so the two must change together.
const QString kChaveVisao = QStringLiteral("VisaoVariacoes");

// A text read into a cell by the scanner: the item's own bar code counts in the cell, another
// item's counts nothing here (it is counted from the main window). A typed quantity is no scan:
// item codes are short numbers, so only bar codes are looked for.
std::optional<TGradeMatriz::TLeituraCelula> LeituraNaCelula(const QString& texto)
{
    // If LeLeitura does not take the text as a reading, or there is no main window, the result is
    // no reading at all.
    const std::optional<TLeitura> leitura = LeLeitura(texto);
    if (!leitura || !frmPrincipal)
        return std::nullopt;
    TMemTable* itens = frmPrincipal->cdsItens;
    // The item being counted is the current row of cdsItens. An item with no bar code never claims
    // a scan as its own, because an empty bar code is ruled out before the comparison.
    const QString barras = itens->FieldByName(QStringLiteral("barras"))->AsString().trimmed();
    if (!barras.isEmpty() && leitura->Codigo == barras) {
        // For the item's own code, a refused multiplier yields a reading with no quantity and the
        // refusal text. Otherwise the reading's quantity goes in with an empty message.
        if (const std::optional<QString> recusa = RecusaDoMultiplicador(*leitura))
            return TGradeMatriz::TLeituraCelula{std::nullopt, *recusa};
        return TGradeMatriz::TLeituraCelula{leitura->Quantidade, QString()};
    }
    // If there is no index, or the index does not know the code, the search gives -1 and the text
    // is treated as not a reading.
    const TIndiceLeitura* indice = frmPrincipal->IndiceLeitura();
    const int outro = indice ? indice->ProcuraBarras(leitura->Codigo) : -1;
    if (outro < 0)
        return std::nullopt;
    // The other item's code and name are read from the row number that the index returned.
    return TGradeMatriz::TLeituraCelula{std::nullopt,
        QStringLiteral("Código de barras de outro item (%1 - %2): nada foi somado. Feche esta janela para contá-lo.")
            .arg(itens->FieldByName(QStringLiteral("codigo"))->IntegerAt(outro))
            .arg(itens->FieldByName(QStringLiteral("nome"))->StringAt(outro).trimmed())};
}

} // namespace

// The window is a fixed 732×309 tool window. The top 241 pixels hold whichever view is active, and
// the 68 pixels below hold the footer.
TfrmVariacoes::TfrmVariacoes(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("frmVariacoes"));
    setWindowTitle(QStringLiteral("Variações"));
    setFixedSize(732, 309);
    setFont(FonteTahoma(11));
    PintaFundo(this, Qt::white);

    DBGrid1 = new TDataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(0, 0, 732, 241);
    DBGrid1->setFont(FonteTahoma(13));
    DBGrid1->horizontalHeader()->setFont(FonteSailec(13, true));
    DBGrid1->ReadOnly = true; // lines are never added from here
    const QColor cinza(240, 240, 240);
    if (frmPrincipal) {
        TMemTableModel* ds = frmPrincipal->dsVariacao;
        // Both description columns are grey and read-only. Typed text in the quantity column goes
        // through ConfereQuantidadeDigitada before it is accepted.
        ds->SetColumns({
            {.FieldName = QStringLiteral("deslinha"), .Width = 278, .ReadOnly = true, .Color = cinza},
            {.FieldName = QStringLiteral("descoluna"), .Width = 308, .ReadOnly = true, .Color = cinza},
            {.FieldName = QStringLiteral("quantidade"), .ConfereDigitado = ConfereQuantidadeDigitada},
        });
        DBGrid1->SetModel(ds);
        // The quantity takes what the two descriptions leave: a long number shows whole.
        DBGrid1->horizontalHeader()->setStretchLastSection(true);
    }
    // The grid passes its key by reference, so DBGrid1KeyDown can act on the search keys.
    DBGrid1->OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { DBGrid1KeyDown(key, shift); };

    // The matrix covers the same rectangle as the list, and MostraVisao keeps exactly one of them
    // visible.
    grdMatriz = new TGradeMatriz(this);
    grdMatriz->setObjectName(QStringLiteral("grdMatriz"));
    grdMatriz->setGeometry(0, 0, 732, 241);
    grdMatriz->setFont(FonteTahoma(13));
    grdMatriz->horizontalHeader()->setFont(FonteSailec(13, true));
    grdMatriz->verticalHeader()->setFont(FonteSailec(13, true));
    FModeloMatriz = nullptr;
    if (frmPrincipal) {
        // The dialog owns the model. It is built with Monta when the table view is shown and
        // emptied with Limpa on hide.
        FModeloMatriz = new TModeloMatriz(frmPrincipal->cdsVariacao, this);
        grdMatriz->SetModelo(FModeloMatriz);
    }
    grdMatriz->OnLeitura = [](const QString& texto) { return LeituraNaCelula(texto); };
    // lblAviso sits over lblPesquisa. It shows only with text and only in the table view, while
    // the search notice only ever shows in the list view, so the two never appear together.
    grdMatriz->OnAviso = [this](const QString& texto) {
        lblAviso->setText(texto);
        lblAviso->setVisible(!texto.isEmpty() && FVisao == TVisaoVariacoes::Tabela);
    };

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The panel is centred in the footer: x = (732 − 143) / 2 = 294 after integer division, and y
    // = 241 + (309 − 241 − 34) / 2 = 258.
    Panel1->setGeometry((732 - 143) / 2, 241 + (309 - 241 - 34) / 2, 143, 34);
    Panel1->setFrameShape(QFrame::Box);
    Panel1->setLineWidth(1);
    PintaFundo(Panel1, Qt::white);
    PNGSalvar = new TBotaoImagem(QStringLiteral("Salvar"), QStringLiteral(":/assets/icones/ok.svg"),
        QStringLiteral("Confirmar"), Panel1);
    PNGSalvar->setObjectName(QStringLiteral("PNGSalvar"));
    PNGSalvar->setFont(FonteSailec(19));
    auto* l = new QHBoxLayout(Panel1);
    l->setContentsMargins(1, 1, 1, 1);
    l->addWidget(PNGSalvar);
    connect(PNGSalvar, &QAbstractButton::clicked, this, Protege(this, &TfrmVariacoes::PNGSalvarClick));

    lblPesquisa = new QLabel(this);
    lblPesquisa->setObjectName(QStringLiteral("lblPesquisa"));
    // The label runs from x 8 to 8 pixels short of the panel, so its width is 294 − 16 = 278 and
    // its height is 309 − 245 − 4 = 60.
    lblPesquisa->setGeometry(8, 245, Panel1->x() - 16, 309 - 245 - 4);
    lblPesquisa->setWordWrap(true);
    lblPesquisa->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblPesquisa->setFont(FonteTahoma(12, true));
    QPalette paleta = lblPesquisa->palette();
    paleta.setColor(QPalette::WindowText, QColor(0xB3, 0x4A, 0x00));
    lblPesquisa->setPalette(paleta);
    lblPesquisa->hide();

    lblAviso = new QLabel(this);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    lblAviso->setGeometry(lblPesquisa->geometry());
    lblAviso->setWordWrap(true);
    lblAviso->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblAviso->setFont(FonteTahoma(12, true));
    lblAviso->setPalette(paleta);
    lblAviso->hide();

    lblVisao = new QLabel(this);
    lblVisao->setObjectName(QStringLiteral("lblVisao"));
    // The label starts 8 pixels past the panel's right edge (294 + 143 + 8 = 445) and is 732 − 445
    // − 8 = 279 pixels wide.
    const int depoisDoBotao = Panel1->x() + Panel1->width() + 8;
    lblVisao->setGeometry(depoisDoBotao, 245, 732 - depoisDoBotao - 8, 309 - 245 - 4);
    lblVisao->setWordWrap(true);
    lblVisao->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVisao->setFont(FonteTahoma(11));

    {
        const std::unique_ptr<QSettings> registro = AbreRegistro();
        // Only the stored text "Lista" picks the list. A missing value or any other text keeps the
        // default table view.
        if (registro->value(QStringLiteral("VisaoVariacoes")).toString() == QStringLiteral("Lista"))
            FVisao = TVisaoVariacoes::Lista;
    }
    MostraVisao();
    // The lines in view change with the item, the search, and a quantity that leaves the search.
    if (frmPrincipal)
        connect(frmPrincipal->dsVariacao, &QAbstractItemModel::modelReset, this, [this] {
            // A hidden window skips the refresh here, because showEvent calls MostraVisao, which
            // refreshes the notice anyway.
            if (isVisible())
                AtualizaAvisoPesquisa();
        });
    InstalaTeclas(this);
}

// Only the list view shows this notice. For example, if 10 lines belong to the item and 7 pass the
// filter, it reads "3 de 10 linhas ocultas".
void TfrmVariacoes::AtualizaAvisoPesquisa()
{
    TMemTable* variacao = frmPrincipal->cdsVariacao;
    // The table shows every line whatever the search: the notice is the list's.
    if (!variacao->Filtered() || FVisao == TVisaoVariacoes::Tabela) {
        lblPesquisa->hide();
        return;
    }
    // MasterRangeRows gives every line of the item whatever the filter, while RecordCount gives
    // only the lines that pass it.
    const int todas = int(variacao->MasterRangeRows().size());
    const int ocultas = todas - variacao->RecordCount();
    QString texto = QStringLiteral("Pesquisa em vigor");
    if (!FTituloPesquisa.isEmpty())
        texto += QStringLiteral(": %1 contém \"%2\"").arg(FTituloPesquisa, FTextoPesquisa.toUpper());
    texto += QStringLiteral("\n");
    if (ocultas == 0)
        texto += QStringLiteral("nenhuma linha oculta");
    else
        texto += QStringLiteral("%1 de %2 %3").arg(ocultas).arg(todas)
                     .arg(ocultas == 1 ? QStringLiteral("linha oculta") : QStringLiteral("linhas ocultas"));
    texto += QStringLiteral(" (todas contam na quantidade do item)");
    lblPesquisa->setText(texto);
    lblPesquisa->show();
}

// The line is posted here, and close() then passes through done, which confirms both grids again
// before the window ends.
void TfrmVariacoes::PNGSalvarClick()
{
    TMemTable* variacao = frmPrincipal->cdsVariacao;
    if (variacao->IsEditing())
        variacao->Post();
    close();
}

void TfrmVariacoes::FormKeyDown(int& Key)
{
    // Setting Key to 0 marks the key as handled; eventFilter then swallows the event so no control
    // inside sees it.
    if (Key == Qt::Key_Escape) {
        Key = 0;
        close();
    } else if (Key == kTeclaVisao.key()) {
        Key = 0;
        // The switch runs inside ExecutaProtegido because DefineVisao raises when the edit it must
        // confirm is refused.
        ExecutaProtegido([this] {
            DefineVisao(FVisao == TVisaoVariacoes::Tabela ? TVisaoVariacoes::Lista : TVisaoVariacoes::Tabela);
        });
    }
}

void TfrmVariacoes::DefineVisao(TVisaoVariacoes visao, bool grava)
{
    // Editing is confirmed before FVisao changes. A refusal raised here therefore leaves the view
    // and the settings exactly as they were.
    if (isVisible() && frmPrincipal) {
        if (FVisao == TVisaoVariacoes::Tabela) {
            grdMatriz->ConfirmaEdicao();
        } else {
            DBGrid1->ConfirmaEdicao();
            if (frmPrincipal->cdsVariacao->IsEditing())
                frmPrincipal->cdsVariacao->Post();
        }
    }
    FVisao = visao;
    // The matrix is only built while the window is visible; when hidden, showEvent builds it at
    // the next opening.
    if (visao == TVisaoVariacoes::Tabela && FModeloMatriz && isVisible())
        FModeloMatriz->Monta();
    if (grava) {
        const std::unique_ptr<QSettings> registro = AbreRegistro();
        registro->setValue(kChaveVisao, visao == TVisaoVariacoes::Lista ? QStringLiteral("Lista") : QStringLiteral("Tabela"));
        GravaRegistro(*registro);
    }
    MostraVisao();
    if (isVisible())
        FocaVisao();
}

void TfrmVariacoes::MostraVisao()
{
    const bool tabela = FVisao == TVisaoVariacoes::Tabela;
    grdMatriz->setVisible(tabela);
    DBGrid1->setVisible(!tabela);
    lblAviso->hide();
    lblVisao->setText(tabela ? QStringLiteral("Tamanhos × cores\nF5 mostra a lista") : QStringLiteral("Lista de variações\nF5 mostra a tabela"));
    if (frmPrincipal)
        AtualizaAvisoPesquisa();
}

void TfrmVariacoes::FocaVisao()
{
    if (FVisao == TVisaoVariacoes::Tabela) {
        // The table view takes focus in its first cell, and the list view only takes focus on the
        // grid.
        grdMatriz->FocaPrimeiraCelula();
        return;
    }
    DBGrid1->setFocus();
}

void TfrmVariacoes::FormClose()
{
    TMemTable* variacao = frmPrincipal->cdsVariacao;
    // The line is posted only in Edit state. The quantity direction then returns to saItemToVar,
    // the direction AntecipaRegistros requires before it writes ahead.
    if (variacao->State() == TTableState::Edit)
        variacao->Post();
    frmPrincipal->SetSentidoAlteracaoQtde(saItemToVar);
}

void TfrmVariacoes::done(int resultado)
{
    // Esc, the close box and "Salvar" all end here: the line being edited is stored first; if that
    // fails the user sees why and stays in the window.
    if (!ExecutaProtegido([this] {
            // Both grids are confirmed whichever view is shown. If ExecutaProtegido returns false,
            // the function returns before QDialog::done, so the dialog stays open.
            grdMatriz->ConfirmaEdicao();
            DBGrid1->ConfirmaEdicao();
            FormClose();
        }))
        return;
    QDialog::done(resultado);
}

// The window sees key presses before its controls (the cell editor included) while it is shown.
void TfrmVariacoes::showEvent(QShowEvent* event)
{
    // A filter on the application sees events for every object, including the cell editor, before
    // their targets do. hideEvent removes it.
    qApp->installEventFilter(this);
    // The window names the item it counts.
    TMemTable* itens = frmPrincipal->cdsItens;
    setWindowTitle(QStringLiteral("Variações - %1 - %2")
            .arg(itens->FieldByName(QStringLiteral("codigo"))->AsString(),
                itens->FieldByName(QStringLiteral("nome"))->AsString().trimmed()));
    // The matrix is rebuilt for the item now current, because hideEvent emptied it.
    if (FVisao == TVisaoVariacoes::Tabela && FModeloMatriz)
        FModeloMatriz->Monta();
    MostraVisao();
    QDialog::showEvent(event);
    // Focus is set on a zero-delay timer so it runs after the dialog has finished showing.
    // FocoNaQuantidade is read and cleared in both branches, so a later opening starts on the
    // default focus.
    if (FVisao == TVisaoVariacoes::Tabela) {
        // A scan that opened the window counts in the first cell just as the keys do.
        FocoNaQuantidade = false;
        QTimer::singleShot(0, this, [this] { FocaVisao(); });
    } else if (std::exchange(FocoNaQuantidade, false)) {
        QTimer::singleShot(0, this, [this] {
            // Focus moves to row 0 of the quantity column only if that column is configured and
            // the item has at least one line.
            const int coluna = frmPrincipal->dsVariacao->ColumnOfField(QStringLiteral("quantidade"));
            if (coluna >= 0 && frmPrincipal->dsVariacao->rowCount() > 0) {
                DBGrid1->setFocus();
                DBGrid1->setCurrentIndex(frmPrincipal->dsVariacao->index(0, coluna));
            }
        });
    }
}

void TfrmVariacoes::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    // The next opening is another item's, or the same item's lines loaded again.
    if (FModeloMatriz)
        FModeloMatriz->Limpa();
    QDialog::hideEvent(event);
}

bool TfrmVariacoes::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
        // Only key presses aimed at this dialog or its descendants are checked; everything else
        // passes straight to the base filter.
        auto* widget = qobject_cast<QWidget*>(objeto);
        if (widget && (widget == this || isAncestorOf(widget))) {
            int key = static_cast<QKeyEvent*>(evento)->key();
            FormKeyDown(key);
            if (key == 0)
                return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TfrmVariacoes::DBGrid1KeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Shift);
    // TeclaDaGrade yields a search only for keys that start or change one; any other key returns
    // here untouched.
    const std::optional<TPesquisa> pesquisa = TeclaDaGrade(DBGrid1, Key);
    if (!pesquisa)
        return;
    TMemTable* variacao = frmPrincipal->cdsVariacao;
    // Blank search text removes the filter but keeps the previous title and text; they matter only
    // while a filter is in force.
    if (pesquisa->Texto.trimmed().isEmpty()) {
        variacao->SetFiltered(false);
        AtualizaAvisoPesquisa();
        return;
    }
    variacao->SetFilter(FiltroContem(pesquisa->Campo, pesquisa->Texto));
    variacao->SetFiltered(true);
    const TMemField* campo = variacao->FindField(pesquisa->Campo);
    // If the field is unknown, its name serves as the title of the notice.
    FTituloPesquisa = campo ? campo->DisplayName() : pesquisa->Campo;
    FTextoPesquisa = pesquisa->Texto;
    AtualizaAvisoPesquisa();
}
