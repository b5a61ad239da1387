#include "count/UListaContagens.h"

#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "common/UDialogos.h"
#include "common/UErros.h"
#include "common/UFuncoes.h"
#include "common/ULeituraJson.h"
#include "common/URegional.h"
#include "count/ULeituraContagem.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"
#include "ui/UBotaoImagem.h"
#include "ui/UDataGrid.h"
#include "ui/UFontes.h"
#include "ui/UMemTableModel.h"
#include "ui/UTeclas.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>

TfrmListaContagens* frmListaContagens = nullptr;

TfrmListaContagens::TfrmListaContagens(QWidget* parent)
    : TJanelaCabecalho(QStringLiteral("Lista de contagens"), QSize(457, 333), 40, parent)
{
    setObjectName(QStringLiteral("frmListaContagens"));
    Fundo->setObjectName(QStringLiteral("Panel3"));
    Titulo->setObjectName(QStringLiteral("Label9"));
    Face->setObjectName(QStringLiteral("Panel5"));

    ClientDataSet1 = new TMemTable(QStringLiteral("ClientDataSet1"), this);
    ClientDataSet1->AddField(QStringLiteral("data"), TFieldType::DateTime)->DisplayLabel = QStringLiteral("Data");
    ClientDataSet1->AddField(QStringLiteral("aberta"), TFieldType::Boolean)->DisplayLabel = QStringLiteral("Aberta?");
    TMemField* valor = ClientDataSet1->AddField(QStringLiteral("valor"), TFieldType::Float);
    valor->DisplayLabel = QStringLiteral("Valor");
    valor->DisplayFormat = QStringLiteral("R$ ###,##0.00");
    DataSource1 = new TMemTableModel(ClientDataSet1, QStringLiteral("DataSource1"), this);
    // A look-up list: nothing in it is typed into (the deletion takes its date from the row).
    DataSource1->SetColumns({
        { .FieldName = QStringLiteral("data"), .ReadOnly = true },
        { .FieldName = QStringLiteral("valor"), .Width = 228, .ReadOnly = true,
            .TitleAlignment = Qt::AlignRight | Qt::AlignVCenter },
    });

    MontaTela();
    FormCreate();
    InstalaTeclas(this);
}

void TfrmListaContagens::MontaTela()
{
    DBGrid1 = new TDataGrid(Face);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(0, 0, Face->width(), 223);
    DBGrid1->setFrameShape(QFrame::NoFrame);
    DBGrid1->setFont(FonteSailec(16));
    DBGrid1->horizontalHeader()->setFont(FonteSailec(16));
    DBGrid1->verticalHeader()->setDefaultSectionSize(FonteSailec(16).pixelSize() + 10);
    // The date column was sized for a whole date and time; the view's own default cuts it short.
    const QString maisLarga = DataHoraTexto(QDateTime(QDate(2024, 12, 28), QTime(23, 59, 59)));
    DataSource1->Column(0).Width = QFontMetrics(DBGrid1->font()).horizontalAdvance(maisLarga) + 16;
    DBGrid1->SetModel(DataSource1);
    DBGrid1->ReadOnly = true; // no new rows either

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Excluircontagem1 = PopupMenu1->addAction(
        QStringLiteral("Excluir contagem? "), this, Protege(this, &TfrmListaContagens::Excluircontagem1Click));
    Excluircontagem1->setObjectName(QStringLiteral("Excluircontagem1"));
    // Reopening a count is not offered yet: the entry is shown, but cannot be chosen.
    Reabrir1 = PopupMenu1->addAction(QStringLiteral("Reabrir"));
    Reabrir1->setObjectName(QStringLiteral("Reabrir1"));
    Reabrir1->setEnabled(false);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });

    // A white button panel inside a black 1-pixel frame, kept at the bottom of the face.
    Panel1 = new QFrame(Face);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    PintaFundo(Panel1, Qt::black);
    Panel1->setGeometry(148, 240, 145, 37);
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    PintaFundo(Panel2, Qt::white);
    Panel2->setGeometry(1, 1, 143, 35);
    PNGSalvar = new TBotaoImagem(
        QStringLiteral("Ok"), QStringLiteral(":/assets/icones/ok.svg"), QStringLiteral("Confirmar"), Panel2);
    PNGSalvar->setObjectName(QStringLiteral("PNGSalvar"));
    PNGSalvar->setFont(FonteSailec(19));
    auto* l = new QHBoxLayout(Panel2);
    l->setContentsMargins(2, 1, 2, 1);
    l->addWidget(PNGSalvar);

    connect(BotaoFechar, &QAbstractButton::clicked, this, Protege(this, &TfrmListaContagens::PNGButton2Click));
    connect(PNGSalvar, &QAbstractButton::clicked, this, Protege(this, &TfrmListaContagens::PNGButton2Click));
}

void TfrmListaContagens::FormCreate()
{
    // The grid shows its column titles before the first load.
    if (!ClientDataSet1->Active())
        ClientDataSet1->CreateDataSet();
}

void TfrmListaContagens::showEvent(QShowEvent* event)
{
    TJanelaCabecalho::showEvent(event);
    if (!event->spontaneous())
        ExecutaProtegido([this] { FormShow(); });
}

void TfrmListaContagens::FormShow()
{
    carregalista();
    frmPrincipal->SetSentidoAlteracaoQtde(saVarToItem);
}

void TfrmListaContagens::RecriaDataSet()
{
    ClientDataSet1->Close();
    ClientDataSet1->CreateDataSet();
}

void TfrmListaContagens::carregalista()
{
    QJsonArray contagens;
    try {
        contagens = LeLista();
    } catch (...) {
        // The counts of an earlier show would pass for what the server holds now.
        RecriaDataSet();
        throw;
    }
    MostraLista(contagens);
}

QJsonArray TfrmListaContagens::LeLista()
{
    const QString resposta = MetodoGETTratado(
        QStringLiteral("produtos/listacontagemestoque?somentecontagemaberta=false"), frmPrincipal->Filial->token());
    return LeArrayJson(resposta.toUtf8(), QStringLiteral("lista de contagens"));
}

void TfrmListaContagens::MostraLista(const QJsonArray& contagens)
{
    // Compact, so that the log keeps its single line whatever the server's layout.
    frmPrincipal->gravaLog(QString::fromUtf8(QJsonDocument(contagens).toJson(QJsonDocument::Compact)));
    RecriaDataSet();
    GravaContagensListadas(contagens, *ClientDataSet1);
    ClientDataSet1->SetIndexFieldNames(QStringLiteral("data"));
    ClientDataSet1->First();
}

void TfrmListaContagens::Excluircontagem1Click()
{
    const int linha = ClientDataSet1->CurrentRow();
    const QString dataHora = ClientDataSet1->FieldByName(QStringLiteral("data"))->AsString();
    // No row (an empty list): there is no count to name.
    if (linha < 0 || dataHora.isEmpty())
        return;
    if (!Pergunta(QStringLiteral("Excluir a contagem de ") + dataHora + QStringLiteral("?"), false))
        return;
    const QVariant quando = ClientDataSet1->FieldByName(QStringLiteral("data"))->Value();
    try {
        // Nothing of the answer is used (the wrapper hands back no text for a deletion).
        MetodoDELETETratado(QStringLiteral("produtos/aberturacontagem?") + dataHora, frmPrincipal->Filial->token());
    } catch (const EAbandonada&) {
        throw;
    } catch (const std::exception& erro) {
        // The deletion may have been done with its answer lost, or the count be gone already: the
        // list is read again and shows what the server holds. When it cannot be read the rows stay.
        MostraErro(erro);
        QJsonArray contagens;
        try {
            contagens = LeLista();
        } catch (const std::exception&) {
            return;
        }
        MostraLista(contagens);
        if (!ClientDataSet1->Locate(QStringLiteral("data"), quando))
            Alerta(QStringLiteral("A contagem de ") + dataHora + QStringLiteral(" foi excluída no servidor."),
                mtInformation, true, 0);
        return;
    }
    // The list shows what the server holds: the count deleted there leaves it.
    if (ClientDataSet1->GotoRow(linha))
        ClientDataSet1->Delete();
}

void TfrmListaContagens::PNGButton2Click()
{
    close();
}

void TfrmListaContagens::FormKeyDown(int& Key)
{
    if (Key == Qt::Key_Escape) {
        Key = 0;
        close();
    }
}

void TfrmListaContagens::keyPressEvent(QKeyEvent* event)
{
    // The window does not see its controls' keys first; what the grid leaves unhandled (Esc with no
    // pending edit) stops here rather than closing the window.
    QWidget* foco = focusWidget();
    if (foco && foco != this)
        return;
    int key = event->key();
    FormKeyDown(key);
    if (key != 0)
        TJanelaCabecalho::keyPressEvent(event);
}
