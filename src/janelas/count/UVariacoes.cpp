#include "count/UVariacoes.h"

#include "app/UAplicacao.h"
#include "common/UDialogos.h"
#include "count/UCorposContagem.h"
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
        ds->SetColumns({
            {.FieldName = QStringLiteral("deslinha"), .Width = 278, .ReadOnly = true, .Color = cinza},
            {.FieldName = QStringLiteral("descoluna"), .Width = 308, .ReadOnly = true, .Color = cinza},
            {.FieldName = QStringLiteral("quantidade"), .ConfereDigitado = ConfereQuantidadeDigitada},
        });
        DBGrid1->SetModel(ds);
        // The quantity takes what the two descriptions leave: a long number shows whole.
        DBGrid1->horizontalHeader()->setStretchLastSection(true);
    }
    DBGrid1->OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { DBGrid1KeyDown(key, shift); };

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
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
    lblPesquisa->setGeometry(8, 245, Panel1->x() - 16, 309 - 245 - 4);
    lblPesquisa->setWordWrap(true);
    lblPesquisa->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblPesquisa->setFont(FonteTahoma(12, true));
    QPalette paleta = lblPesquisa->palette();
    paleta.setColor(QPalette::WindowText, QColor(0xB3, 0x4A, 0x00));
    lblPesquisa->setPalette(paleta);
    lblPesquisa->hide();
    // The lines in view change with the item, the search, and a quantity that leaves the search.
    if (frmPrincipal)
        connect(frmPrincipal->dsVariacao, &QAbstractItemModel::modelReset, this, [this] {
            if (isVisible())
                AtualizaAvisoPesquisa();
        });
    InstalaTeclas(this);
}

void TfrmVariacoes::AtualizaAvisoPesquisa()
{
    TMemTable* variacao = frmPrincipal->cdsVariacao;
    if (!variacao->Filtered()) {
        lblPesquisa->hide();
        return;
    }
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

void TfrmVariacoes::PNGSalvarClick()
{
    TMemTable* variacao = frmPrincipal->cdsVariacao;
    if (variacao->IsEditing())
        variacao->Post();
    close();
}

void TfrmVariacoes::FormKeyDown(int& Key)
{
    if (Key == Qt::Key_Escape) {
        Key = 0;
        close();
    }
}

void TfrmVariacoes::FormClose()
{
    TMemTable* variacao = frmPrincipal->cdsVariacao;
    if (variacao->State() == TTableState::Edit)
        variacao->Post();
    frmPrincipal->SetSentidoAlteracaoQtde(saItemToVar);
}

void TfrmVariacoes::done(int resultado)
{
    // Esc, the close box and "Salvar" all end here: the line being edited is stored first; if that
    // fails the user sees why and stays in the window.
    if (!ExecutaProtegido([this] {
            DBGrid1->ConfirmaEdicao();
            FormClose();
        }))
        return;
    QDialog::done(resultado);
}

// The window sees key presses before its controls (the cell editor included) while it is shown.
void TfrmVariacoes::showEvent(QShowEvent* event)
{
    qApp->installEventFilter(this);
    AtualizaAvisoPesquisa();
    QDialog::showEvent(event);
    if (std::exchange(FocoNaQuantidade, false)) {
        QTimer::singleShot(0, this, [this] {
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
    QDialog::hideEvent(event);
}

bool TfrmVariacoes::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress) {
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
    const std::optional<TPesquisa> pesquisa = TeclaDaGrade(DBGrid1, Key);
    if (!pesquisa)
        return;
    TMemTable* variacao = frmPrincipal->cdsVariacao;
    if (pesquisa->Texto.trimmed().isEmpty()) {
        variacao->SetFiltered(false);
        AtualizaAvisoPesquisa();
        return;
    }
    variacao->SetFilter(FiltroContem(pesquisa->Campo, pesquisa->Texto));
    variacao->SetFiltered(true);
    const TMemField* campo = variacao->FindField(pesquisa->Campo);
    FTituloPesquisa = campo ? campo->DisplayName() : pesquisa->Campo;
    FTextoPesquisa = pesquisa->Texto;
    AtualizaAvisoPesquisa();
}
