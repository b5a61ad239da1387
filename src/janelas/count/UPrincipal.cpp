#include "count/UPrincipal.h"

#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "common/UDialogos.h"
#include "common/UErros.h"
#include "common/URegional.h"
#include "count/UGravaLog.h"
#include "count/ULeitura.h"
#include "count/UListaContagens.h"
#include "count/UNovaContagem.h"
#include "data/UMemTable.h"
#include "signin/ULogin.h"
#include "signin/UTrocarFilial.h"
#include "ui/UBotaoImagem.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"
#include "ui/UTeclas.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>

TfrmPrincipal* frmPrincipal = nullptr;

namespace {
QString& PastaLogDefinida()
{
    static QString pasta;
    return pasta;
}
} // namespace

TfrmPrincipal::TfrmPrincipal(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmPrincipal"));
    CriaTabelas();
    MontaTela();
    InstalaTeclas(this);
    FormCreate();
}

TfrmPrincipal::~TfrmPrincipal()
{
    // The grids go with the widget base, after this window's fields: nothing of theirs may call
    // back into this window any more (the marks, the scan filter, a cell editor closed on the way).
    dsItens->DefineMarcas(nullptr);
    cdsItens->OnFilterRecord = nullptr;
    disconnect(DBGrid1->itemDelegate(), nullptr, this, nullptr);
    if (frmPrincipal == this)
        frmPrincipal = nullptr;
}

void TfrmPrincipal::FormCreate()
{
    FFilial = std::make_unique<TFilial>();
    FUsuario = std::make_unique<TUsuario>();
    Filial = FFilial.get();
    Usuario = FUsuario.get();
    FAbrirTelaPesquisaProdutos = true;
    SetStatus(stNone);
    SetSentidoAlteracaoQtde(saItemToVar);
    lblQtde->clear();
    IniciaDiario();
}

void TfrmPrincipal::CriaTabelas()
{
    cdsItens = new TMemTable(QStringLiteral("cdsItens"), this);
    auto* codigo = cdsItens->AddField(QStringLiteral("codigo"), TFieldType::Integer);
    codigo->DisplayLabel = QStringLiteral("Código");
    auto* nome = cdsItens->AddField(QStringLiteral("nome"), TFieldType::String, 120);
    nome->DisplayLabel = QStringLiteral("Nome");
    cdsItens->AddField(QStringLiteral("quantidade"), TFieldType::Float)->DisplayLabel = QStringLiteral("Quantidade");
    auto* custo = cdsItens->AddField(QStringLiteral("custounitario"), TFieldType::Currency);
    custo->DisplayLabel = QStringLiteral("Custo Unitário");
    custo->DisplayFormat = QStringLiteral("###,##0.00");
    cdsItens->AddField(QStringLiteral("obrigagrade"), TFieldType::Boolean);
    cdsItens->AddField(QStringLiteral("barras"), TFieldType::String, 14)->DisplayLabel = QStringLiteral("Barras");
    auto* total = cdsItens->AddField(QStringLiteral("custototal"), TFieldType::Float);
    total->DisplayLabel = QStringLiteral("Custo Total");
    total->DisplayFormat = QStringLiteral("###,##0.00");
    cdsItens->AddField(QStringLiteral("obrigaserial"), TFieldType::Boolean);
    cdsItens->AddField(QStringLiteral("obrigalote"), TFieldType::Boolean);
    cdsItens->AddField(QStringLiteral("ativo"), TFieldType::Boolean);
    cdsItens->AddAggregate(QStringLiteral("totalinventario"), QStringLiteral("sum(custototal)"))->DisplayFormat
        = QStringLiteral("R$ ###,##0.00");
    cdsItens->CreateDataSet();
    FItemQuantidade = cdsItens->FieldByName(QStringLiteral("quantidade"));
    FItemCustoUnitario = custo;
    FItemCustoTotal = total;
    FItemObrigaGrade = cdsItens->FieldByName(QStringLiteral("obrigagrade"));
    codigo->SetReadOnly(true);
    nome->SetReadOnly(true);
    cdsItens->OnNewRecord = [this](TMemTable& t) { cdsItensNewRecord(t); };
    cdsItens->AfterScroll = [this](TMemTable& t) { cdsItensAfterScroll(t); };
    cdsItens->BeforePost = [this](TMemTable& t) { cdsItensBeforePost(t); };
    connect(cdsItens, &TMemTable::AggregatesChanged, this, &TfrmPrincipal::AtualizaTotal);

    cdsVariacao = new TMemTable(QStringLiteral("cdsVariacao"), this);
    cdsVariacao->AddField(QStringLiteral("codite"), TFieldType::Integer)->Visible = false;
    cdsVariacao->AddField(QStringLiteral("varlin"), TFieldType::Smallint)->Visible = false;
    cdsVariacao->AddField(QStringLiteral("deslinha"), TFieldType::String, 50)->DisplayLabel = QStringLiteral("Linha");
    cdsVariacao->AddField(QStringLiteral("varcol"), TFieldType::Integer)->Visible = false;
    cdsVariacao->AddField(QStringLiteral("descoluna"), TFieldType::String, 50)->DisplayLabel = QStringLiteral("Coluna");
    FVariacaoQuantidade = cdsVariacao->AddField(QStringLiteral("quantidade"), TFieldType::Float);
    FVariacaoQuantidade->DisplayLabel = QStringLiteral("Quantidade");
    cdsVariacao->AddAggregate(QStringLiteral("total"), QStringLiteral("sum(quantidade)"));
    cdsVariacao->CreateDataSet();
    cdsVariacao->SetIndexFieldNames(QStringLiteral("codite"));
    cdsVariacao->SetMasterSource(cdsItens, QStringLiteral("codigo"), QStringLiteral("codite"));
    cdsVariacao->OnNewRecord = [this](TMemTable& t) { cdsVariacaoNewRecord(t); };
    cdsVariacao->AfterPost = [this](TMemTable& t) { cdsVariacaoAfterPost(t); };

    cdsContagem = new TMemTable(QStringLiteral("cdsContagem"), this);
    cdsContagem->AddField(QStringLiteral("datcta"), TFieldType::String, 26);
    cdsContagem->AddField(QStringLiteral("compad"), TFieldType::String, 200);
    cdsContagem->AddField(QStringLiteral("ctaabe"), TFieldType::Boolean);
    cdsContagem->CreateDataSet();

    dsItens = new TMemTableModel(cdsItens, QStringLiteral("dsItens"), this);
    dsVariacao = new TMemTableModel(cdsVariacao, QStringLiteral("dsVariacao"), this);
    dsContagem = new TMemTableModel(cdsContagem, QStringLiteral("dsContagem"), this);
}

// ------------------------------------------------------------------------------------------------
// state

void TfrmPrincipal::SetStatus(TStatusContagem Value)
{
    FStatus = Value;
    const bool aberta = Value == stAberta;
    pnlNova->setVisible(!aberta);
    pnlListar->setVisible(!aberta);
    lblQtde->setVisible(aberta);
    lblContagem->setVisible(aberta);
    pnlExportaCSV->setVisible(aberta);
    pngImportaCSV->setVisible(aberta);
    pnlEncerra->setVisible(aberta);
    pnlLeitura->setVisible(aberta);
}

void TfrmPrincipal::DisplayQtdeRegistros()
{
    lblQtde->setText(QStringLiteral("Total de itens: ")
        + FormatFloat(QStringLiteral("###,##0"), double(cdsItens->RecordCount())));
}

void TfrmPrincipal::AtualizaTotal()
{
    // An empty count shows a zero total rather than a blank.
    const TMemAggregate* total = cdsItens->AggregateByName(QStringLiteral("totalinventario"));
    const QVariant v = total->Value();
    lblTotalInventario->setText(FormatFloat(total->DisplayFormat, v.isValid() ? v.toDouble() : 0.0));
}

QString TfrmPrincipal::PastaLog()
{
    if (!PastaLogDefinida().isEmpty())
        return PastaLogDefinida();
#ifdef Q_OS_WIN
    return QStringLiteral("c:\\temp\\");
#else
    return QStringLiteral("/tmp/zelvo/");
#endif
}

void TfrmPrincipal::DefinePastaLog(const QString& pasta) { PastaLogDefinida() = pasta; }

void TfrmPrincipal::gravaLog(const QString& S) { GravaLinhaLog(PastaLog(), S); }

// ------------------------------------------------------------------------------------------------
// start-up

void TfrmPrincipal::FormShow()
{
    if (Filial->login().isEmpty())
        FrmLogin->exec();
    if (Filial->login().isEmpty()) {
        ProcessaMensagens();
        TerminaAplicacao();
        return;
    }
    FContagemPendente = true;
    if (!getContagemAberta().isEmpty())
        CarregaContagem(DataHoraTexto(FDataHoraAbertura));
    else
        FContagemPendente = false;
    FTrazerParaFrente = true;
    AvisaOutrasContagens();
}

void TfrmPrincipal::MostraInicial()
{
    FTrazerParaFrente = false;
    ExecutaProtegido([this] { FormShow(); });
    if (AplicacaoTerminando())
        return;
    show();
    if (FTrazerParaFrente) {
        raise();
        activateWindow();
    }
}

void TfrmPrincipal::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program, whatever else is open; a quantity typed and not yet
    // saved is saved first, and if it cannot be the window stays.
    if (!ExecutaProtegido([this] { GravaEdicaoPendente(); }) || !ConfirmaSaidaComPendentes()) {
        event->ignore();
        return;
    }
    event->accept();
    TerminaAplicacao();
}

void TfrmPrincipal::GravaEdicaoPendente()
{
    DBGrid1->ConfirmaEdicao();
    cdsItens->CheckBrowseMode();
}

// ------------------------------------------------------------------------------------------------
// commands

void TfrmPrincipal::PNGButton1Click() { showMinimized(); }

void TfrmPrincipal::PNGButton8Click()
{
    GravaEdicaoPendente();
    if (!ConfirmaSaidaComPendentes())
        return;
    TerminaAplicacao();
}

void TfrmPrincipal::PNGButton4Click()
{
    // Saved under the token of the branch it was typed for, before the switch replaces it.
    GravaEdicaoPendente();
    if (!ConfirmaSaidaComPendentes())
        return;
    const qint32 empresa = Filial->codemp(), filial = Filial->codfil();
    const QString tokenAntes = Filial->token();
    FrmTrocarFilial->exec();
    const QString tokenNovo = Filial->token();
    try {
        CarregaDadosEmpresa();
    } catch (...) {
        // The header and the count on screen are still those of the old branch: under the new
        // token their saves would go to the branch just connected. The old token stays, and the
        // switch can be made again.
        if (Filial->token() == tokenNovo)
            Filial->Settoken(tokenAntes);
        throw;
    }
    // A switch whose count could not be read is finished by the next switch to that branch.
    if (Filial->codemp() == empresa && Filial->codfil() == filial && !FContagemPendente)
        return;
    // The old branch's count must not stay on screen under the new branch's token: its closing
    // would be sent to the wrong branch.
    MostraContagemAberta();
}

void TfrmPrincipal::MostraSemContagem()
{
    LimpaMarcas();
    cdsItens->EmptyDataSet();
    cdsVariacao->EmptyDataSet();
    LimpaLeitura();
    SetAtualizaItensServidor(false);
    SetStatus(stNone);
    lblContagem->clear();
    lblQtde->clear();
    FDataHoraAbertura = QDateTime();
}

void TfrmPrincipal::MostraContagemAberta()
{
    FContagemPendente = true;
    MostraSemContagem();
    const QString aberta = getContagemAberta();
    if (aberta.isEmpty())
        FContagemPendente = false;
    else
        CarregaContagem(aberta);
    AvisaOutrasContagens();
}

void TfrmPrincipal::ConfereAbertura()
{
    try {
        MostraContagemAberta();
    } catch (const std::exception&) {
        // Unknown still: no count is shown, and the next switch or "Nova" asks again.
        return;
    }
    if (FStatus == stAberta)
        Alerta(QStringLiteral("A contagem de ") + lblContagem->text()
                + QStringLiteral(" está aberta no servidor e foi carregada."),
            mtInformation, true, 0);
}

void TfrmPrincipal::ConfereEncerramento(const QDateTime& contagem)
{
    QString aberta;
    try {
        aberta = getContagemAberta();
    } catch (const std::exception&) {
        FDataHoraAbertura = contagem;
        return;
    }
    // The lookup has set the date-time of the count it found open.
    const bool aindaAberta = !aberta.isEmpty() && FDataHoraAbertura == contagem;
    FDataHoraAbertura = contagem;
    if (aindaAberta)
        return; // the rows stay, and the closing can be tried again
    // The server holds the count closed (or no longer holds it): the workspace shows it closed.
    MostraEncerrada();
    Alerta(QStringLiteral("A contagem de ") + DataTexto(contagem.date())
            + QStringLiteral(" está encerrada no servidor."),
        mtInformation, true, 0);
    if (!aberta.isEmpty()) {
        try {
            CarregaContagem(aberta);
        } catch (const std::exception&) {
        }
    }
}

void TfrmPrincipal::PNGNovaContagemClick()
{
    GravaEdicaoPendente();
    // The branch may hold an open count that a failed load left off the screen: that one is shown
    // rather than asking for a second.
    if (FContagemPendente) {
        MostraContagemAberta();
        if (FStatus == stAberta) {
            Alerta(QStringLiteral("A contagem de ") + lblContagem->text()
                    + QStringLiteral(" está aberta nesta filial e foi carregada."),
                mtInformation, true, 0);
            return;
        }
    }
    frmNovaContagem->exec();
}

void TfrmPrincipal::PNGListaClick()
{
    GravaEdicaoPendente();
    frmListaContagens->exec();
}

void TfrmPrincipal::PNGButton2Click()
{
    // Over the button, at the foot of the window, wherever the mouse is: its key opens it too.
    ppmOutros->popup(PNGButton2->mapToGlobal(QPoint(0, -ppmOutros->sizeHint().height())));
}
