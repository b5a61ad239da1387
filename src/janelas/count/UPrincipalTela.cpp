// Layout of the count workspace: title bar, header band, item grid, bottom band with the commands.
#include "count/UPrincipal.h"

#include "app/UAplicacao.h"
#include "common/URegional.h"
#include "count/UQuantidadeDigitada.h"
#include "data/UMemTable.h"
#include "ui/UBotaoImagem.h"
#include "ui/UDataGrid.h"
#include "ui/UFontes.h"
#include "ui/UMemTableModel.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Standard button face: the colour of the grid columns that are not typed into.
const QColor kCinzaBotao(240, 240, 240);

// Creates a named frame, a child of pai, with cor painted as its background.
QFrame* Painel(QWidget* pai, const QString& nome, const QColor& cor)
{
    auto* p = new QFrame(pai);
    p->setObjectName(nome);
    PintaFundo(p, cor);
    return p;
}

// Creates a named label whose text colour is set through the palette's WindowText role.
QLabel* Rotulo(QWidget* pai, const QString& nome, const QString& texto, const QFont& fonte, const QColor& cor)
{
    auto* l = new QLabel(texto, pai);
    l->setObjectName(nome);
    l->setFont(fonte);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, cor);
    l->setPalette(pal);
    return l;
}

// A teal command panel 36 pixels high holding one image button with white bold text.
QFrame* PainelComando(QWidget* pai, const QString& nomePainel, TBotaoImagem*& botao, const QString& nomeBotao,
    const QString& caption, const QString& figura, const QString& dica, int largura)
{
    // Fixed at largura by 36 pixels. The button is created inside and handed back through botao,
    // so the caller's member points at it.
    QFrame* p = Painel(pai, nomePainel, Cores::Verde);
    p->setFixedSize(largura, 36);
    botao = new TBotaoImagem(caption, figura, dica, p);
    botao->setObjectName(nomeBotao);
    botao->setFont(FonteTahoma(13, true));
    botao->SetCorTexto(Qt::white);
    auto* l = new QHBoxLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(botao);
    return p;
}

} // namespace

// Sets the widest text, fixes the label's size from its sizeHint, then puts the old text back.
// Narrower texts shown later fit without resizing the layout.
void TfrmPrincipal::TamanhoDoMaisLargo(QLabel* rotulo, const QString& maisLargo)
{
    const QString texto = rotulo->text();
    rotulo->setText(maisLargo);
    rotulo->setFixedSize(rotulo->sizeHint());
    rotulo->setText(texto);
}

// Lays out top to bottom: title bar, header band, scan band, grid and bottom band. Only the grid
// stretches.
void TfrmPrincipal::MontaTela()
{
    setWindowTitle(QStringLiteral("Zelvo - Quantara"));
    setFont(FonteTahoma(11));
    resize(1218, 668);
    setMinimumSize(800, 480);
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        setGeometry(tela->availableGeometry());
    PintaFundo(this, Qt::white);

    auto* vertical = new QVBoxLayout(this);
    vertical->setContentsMargins(0, 0, 0, 0);
    vertical->setSpacing(0);

    // Title bar.
    pnlTitulo = Painel(this, QStringLiteral("pnlTitulo"), Cores::AzulEscuro);
    pnlTitulo->setFixedHeight(34);
    ImgLogo = new QLabel(pnlTitulo);
    ImgLogo->setObjectName(QStringLiteral("ImgLogo"));
    ImgLogo->setPixmap(QIcon(QStringLiteral(":/assets/icones/logo.svg")).pixmap(28, 28));
    LblTitulo = Rotulo(pnlTitulo, QStringLiteral("LblTitulo"), QStringLiteral("Quantara"), FonteSailec(19), Qt::white);
    PNGButton1 = new TBotaoImagem(QString(), QStringLiteral(":/assets/icones/minimizar.svg"), QStringLiteral("Minimizar"), pnlTitulo);
    PNGButton1->setObjectName(QStringLiteral("PNGButton1"));
    PNGButton1->setFixedSize(40, 34);
    PNGButton8 = new TBotaoImagem(QString(), QStringLiteral(":/assets/icones/fechar.svg"), QStringLiteral("Fechar"), pnlTitulo);
    PNGButton8->setObjectName(QStringLiteral("PNGButton8"));
    PNGButton8->setFixedSize(40, 34);
    auto* titulo = new QHBoxLayout(pnlTitulo);
    titulo->setContentsMargins(8, 0, 0, 0);
    titulo->setSpacing(8);
    titulo->addWidget(ImgLogo);
    titulo->addWidget(LblTitulo);
    titulo->addStretch(1);
    titulo->addWidget(PNGButton1);
    titulo->addWidget(PNGButton8);
    vertical->addWidget(pnlTitulo);

    MontaCabecalho();
    vertical->addWidget(pnlCabecalho);
    // MontaGrade runs before MontaLeitura, which connects to DBGrid1's delegate. The scan band is
    // added before the grid, so it sits above the grid.
    MontaGrade();
    MontaLeitura();
    vertical->addWidget(pnlLeitura);
    vertical->addWidget(DBGrid1, 1);
    MontaRodape();
    vertical->addWidget(pnlRodape);

    connect(PNGButton1, &QAbstractButton::clicked, this, Protege(this, &TfrmPrincipal::PNGButton1Click));
    connect(PNGButton8, &QAbstractButton::clicked, this, Protege(this, &TfrmPrincipal::PNGButton8Click));
}

void TfrmPrincipal::MontaCabecalho()
{
    pnlCabecalho = Painel(this, QStringLiteral("pnlCabecalho"), Qt::white);
    // 103 pixels minus the 34-pixel title bar.
    pnlCabecalho->setFixedHeight(103 - 34);
    Label6 = Rotulo(pnlCabecalho, QStringLiteral("Label6"), QStringLiteral("NOME DA EMPRESA"), FonteSailec(16, true), Cores::AzulEscuro);
    Label7 = Rotulo(pnlCabecalho, QStringLiteral("Label7"), QStringLiteral("CNPJ: 00.000.000/0000-00"), FonteTahoma(13), Cores::AzulEscuro);
    Label8 = Rotulo(pnlCabecalho, QStringLiteral("Label8"), QString(), FonteTahoma(13), Cores::AzulEscuro);
    Label8->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont fonteContagem = FonteSailec(19, true);
    fonteContagem.setUnderline(true);
    lblContagem = Rotulo(pnlCabecalho, QStringLiteral("lblContagem"), QString(), fonteContagem, Cores::AzulEscuro);
    lblQtde = Rotulo(pnlCabecalho, QStringLiteral("lblQtde"), QString(), FonteSailec(16), Cores::AzulEscuro);
    lblQtde->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Panel7 = PainelComando(pnlCabecalho, QStringLiteral("Panel7"), PNGButton4, QStringLiteral("PNGButton4"),
        QStringLiteral("Trocar de Filial"), QStringLiteral(":/assets/icones/trocar.svg"), QStringLiteral("Trocar de Filial"), 160);
    PNGButton4->setFocusPolicy(Qt::NoFocus);
    cbMostraNegativos = new QCheckBox(QStringLiteral("Mostra Negativos"), pnlCabecalho);
    cbMostraNegativos->setObjectName(QStringLiteral("cbMostraNegativos"));
    // Kept checked and never shown by this code.
    cbMostraNegativos->setChecked(true);
    cbMostraNegativos->setVisible(false);

    auto* esquerda = new QVBoxLayout;
    esquerda->setSpacing(2);
    esquerda->addWidget(Label6);
    esquerda->addWidget(Label7);
    auto* direita = new QVBoxLayout;
    direita->setSpacing(4);
    direita->addWidget(Label8);
    auto* linhaDireita = new QHBoxLayout;
    linhaDireita->setSpacing(12);
    linhaDireita->addWidget(lblQtde, 1);
    linhaDireita->addWidget(Panel7);
    direita->addLayout(linhaDireita);
    auto* faixa = new QHBoxLayout(pnlCabecalho);
    faixa->setContentsMargins(12, 6, 12, 6);
    faixa->addLayout(esquerda, 3);
    // The count title sits centred between the company block and the right column, with stretch
    // 3:2:3.
    faixa->addWidget(lblContagem, 2, Qt::AlignCenter);
    faixa->addLayout(direita, 3);
    connect(PNGButton4, &QAbstractButton::clicked, this, Protege(this, &TfrmPrincipal::PNGButton4Click));
}

void TfrmPrincipal::MontaGrade()
{
    // quantidade has no width of its own and uses the header's default section size. Only it is
    // checked by ConfereQuantidadeDigitada on typing.
    dsItens->SetColumns({
        {.FieldName = QStringLiteral("codigo"), .Width = 86, .Color = kCinzaBotao},
        {.FieldName = QStringLiteral("nome"), .Width = 573, .Color = kCinzaBotao},
        {.FieldName = QStringLiteral("barras"), .Width = 129, .ReadOnly = true, .Color = kCinzaBotao},
        {.FieldName = QStringLiteral("quantidade"), .ConfereDigitado = ConfereQuantidadeDigitada},
        {.FieldName = QStringLiteral("custounitario"), .Width = 133},
        {.FieldName = QStringLiteral("custototal"), .Width = 130, .ReadOnly = true, .Color = kCinzaBotao,
            .TitleAlignment = Qt::AlignRight | Qt::AlignVCenter},
    });
    DBGrid1 = new TDataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setFont(FonteTahoma(16));
    DBGrid1->horizontalHeader()->setFont(FonteSailec(16, true));
    DBGrid1->verticalHeader()->setDefaultSectionSize(FonteTahoma(16).pixelSize() + 10);
    // The widths were drawn for Tahoma; whatever face stands in for it, the widest values still show
    // whole: a bar code of the field's 14 digits, a long quantity beside the "…" button, costs in
    // the millions. The room comes from the name column, so the grid keeps its drawn width.
    const QFontMetrics medida(DBGrid1->font());
    // The width of the "…" button in a cell one row high, reserved beside the widest quantity.
    const int botao = TDataGrid::EllipsisRect(QRect(0, 0, 100, DBGrid1->verticalHeader()->defaultSectionSize())).width();
    int acrescimo = 0;
    // Widens a column to fit its widest value plus 16 pixels and extra, never narrowing it.
    // acrescimo collects every pixel added.
    const auto garante = [&](const QString& campo, const QString& maisLargo, int extra) {
        TGridColumn& coluna = dsItens->Column(dsItens->ColumnOfField(campo));
        const int desenhada = coluna.Width > 0 ? coluna.Width : DBGrid1->horizontalHeader()->defaultSectionSize();
        coluna.Width = qMax(desenhada, medida.horizontalAdvance(maisLargo) + 16 + extra);
        acrescimo += coluna.Width - desenhada;
    };
    garante(QStringLiteral("barras"), QStringLiteral("00000000000000"), 0);
    garante(QStringLiteral("quantidade"), FloatToStr(-1234567.125), botao);
    garante(QStringLiteral("custounitario"), FormatFloat(QStringLiteral("###,##0.00"), 9999999.99), 0);
    garante(QStringLiteral("custototal"), FormatFloat(QStringLiteral("###,##0.00"), 99999999.99), 0);
    TGridColumn& nome = dsItens->Column(dsItens->ColumnOfField(QStringLiteral("nome")));
    // The name column gives up what the others gained, but not below 320. Example: if barras grows
    // 129 to 141 and custounitario 133 to 145, nome goes from 573 to 549.
    nome.Width = qMax(320, nome.Width - acrescimo);
    DBGrid1->SetModel(dsItens);
    // With no stretching, the widths set above hold as drawn.
    DBGrid1->horizontalHeader()->setStretchLastSection(false);
    DBGrid1->OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { DBGrid1KeyDown(key, shift); };
    DBGrid1->OnTitleClick = [this](int coluna) { DBGrid1TitleClick(coluna); };
    DBGrid1->OnEditButtonClick = [this] { DBGrid1EditButtonClick(); };

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ExportarparaCSV1 = PopupMenu1->addAction(QStringLiteral("Exportar para CSV"), this, Protege(this, &TfrmPrincipal::ExportarparaCSV1Click));
    ExportarparaCSV1->setObjectName(QStringLiteral("ExportarparaCSV1"));
    ImportardeCSV1 = PopupMenu1->addAction(QStringLiteral("Importar de CSV"), this, Protege(this, &TfrmPrincipal::ImportardeCSV1Click));
    ImportardeCSV1->setObjectName(QStringLiteral("ImportardeCSV1"));
    ZerarQuantidades = PopupMenu1->addAction(QStringLiteral("Zerar quantidades"), this, Protege(this, &TfrmPrincipal::ZerarQuantidadesClick));
    ZerarQuantidades->setObjectName(QStringLiteral("ZerarQuantidades"));
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Pops up the grid menu where clicked, mapped from the viewport's coordinates to the screen.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });
}

void TfrmPrincipal::MontaRodape()
{
    pnlRodape = Painel(this, QStringLiteral("pnlRodape"), Qt::white);
    pnlRodape->setFixedHeight(57);
    pnlNova = PainelComando(pnlRodape, QStringLiteral("pnlNova"), PNGNovaContagem, QStringLiteral("PNGNovaContagem"),
        QStringLiteral("Nova"), QStringLiteral(":/assets/icones/nova.svg"), QStringLiteral("Nova contagem"), 110);
    pnlListar = PainelComando(pnlRodape, QStringLiteral("pnlListar"), PNGLista, QStringLiteral("PNGLista"),
        QStringLiteral("Lista"), QStringLiteral(":/assets/icones/lista.svg"), QStringLiteral("Lista contagens"), 110);
    pnlEncerra = PainelComando(pnlRodape, QStringLiteral("pnlEncerra"), pngEncerra, QStringLiteral("pngEncerra"),
        QStringLiteral("Encerra"), QStringLiteral(":/assets/icones/encerra.svg"),
        QStringLiteral("Finaliza / Encerra a contagem"), 120);
    pnlExportaCSV = PainelComando(pnlRodape, QStringLiteral("pnlExportaCSV"), pngExportaCSV, QStringLiteral("pngExportaCSV"),
        QStringLiteral("Exporta CSV"), QStringLiteral(":/assets/icones/exporta.svg"), QStringLiteral("Exporta CSV"), 140);
    pngImportaCSV = PainelComando(pnlRodape, QStringLiteral("pngImportaCSV"), PNGButton3, QStringLiteral("PNGButton3"),
        QStringLiteral("Importa CSV"), QStringLiteral(":/assets/icones/importa.svg"), QStringLiteral("Importa CSV"), 140);
    Panel8 = PainelComando(pnlRodape, QStringLiteral("Panel8"), PNGButton2, QStringLiteral("PNGButton2"), QString(),
        QStringLiteral(":/assets/icones/outros.svg"), QString(), 44);
    lblTotalInventario = Rotulo(pnlRodape, QStringLiteral("lblTotalInventario"), QString(), FonteSailec(19), Cores::AzulEscuro);
    lblTotalInventario->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Sizes the total label for 999,999,999,999.99 in the aggregate's own display format.
    TamanhoDoMaisLargo(lblTotalInventario,
        FormatFloat(cdsItens->AggregateByName(QStringLiteral("totalinventario"))->DisplayFormat, 999999999999.99));
    lblPendentes = Rotulo(pnlRodape, QStringLiteral("lblPendentes"), QString(), FonteSailec(14), QColor(0xC6, 0x28, 0x28));
    lblPendentes->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblPendentes->setVisible(false);

    ppmOutros = new QMenu(this);
    ppmOutros->setObjectName(QStringLiteral("ppmOutros"));
    Zerarquantidadesdetodosprodutos1 = ppmOutros->addAction(QStringLiteral("Zerar quantidades de todos produtos."),
        this, Protege(this, &TfrmPrincipal::Zerarquantidadesdetodosprodutos1Click));
    Zerarquantidadesdetodosprodutos1->setObjectName(QStringLiteral("Zerarquantidadesdetodosprodutos1"));

    auto* faixa = new QHBoxLayout(pnlRodape);
    faixa->setContentsMargins(10, 10, 16, 11);
    faixa->setSpacing(8);
    for (QFrame* p : {pnlNova, pnlListar, pnlEncerra, pnlExportaCSV, pngImportaCSV, Panel8})
        faixa->addWidget(p);
    faixa->addStretch(1);
    faixa->addWidget(lblPendentes);
    faixa->addSpacing(16);
    faixa->addWidget(lblTotalInventario);

    connect(PNGNovaContagem, &QAbstractButton::clicked, this, Protege(this, &TfrmPrincipal::PNGNovaContagemClick));
    connect(PNGLista, &QAbstractButton::clicked, this, Protege(this, &TfrmPrincipal::PNGListaClick));
    connect(pngEncerra, &QAbstractButton::clicked, this, Protege(this, &TfrmPrincipal::pngEncerraClick));
    // The footer's CSV buttons run the same handlers as the grid menu's "Exportar para CSV" and
    // "Importar de CSV".
    connect(pngExportaCSV, &QAbstractButton::clicked, this, Protege(this, &TfrmPrincipal::ExportarparaCSV1Click));
    connect(PNGButton3, &QAbstractButton::clicked, this, Protege(this, &TfrmPrincipal::ImportardeCSV1Click));
    connect(PNGButton2, &QAbstractButton::clicked, this, Protege(this, &TfrmPrincipal::PNGButton2Click));
    // Called last, once lblTotalInventario exists.
    AtualizaTotal();
}
