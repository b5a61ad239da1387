/*
 * Builds the new-count form and runs the opening in three server steps: a check for an existing
 * count on the chosen day at the hidden time, the opening POST with the body from getJson, then
 * the load of the count's items through frmPrincipal. Once the POST's answer is read, the
 * workspace is told that the branch has an open count, the chosen cost origin and the opening
 * date-time; only after that are the items loaded. A failure of the opening itself is held until
 * the wait scope ends, then shown, and frmPrincipal asks the server for a count open there.
 */
#include "count/UNovaContagem.h"

#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "common/UDialogos.h"
#include "common/UErros.h"
#include "common/UFuncoes.h"
#include "common/ULeituraJson.h"
#include "common/URegional.h"
#include "count/UCorposContagem.h"
#include "count/ULeituraContagem.h"
#include "count/UPrincipal.h"
#include "ui/UBotaoImagem.h"
#include "ui/UFontes.h"
#include "ui/UTeclas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QShowEvent>
#include <QTimeEdit>

TfrmNovaContagem* frmNovaContagem = nullptr;

namespace {

// The count is opened at the end of the chosen day.
const QString kHoraAbertura = QStringLiteral(" 23:59:59");

} // namespace

TfrmNovaContagem::TfrmNovaContagem(QWidget* parent)
    : TJanelaCabecalho(QStringLiteral("Nova contagem de estoque"), QSize(462, 382), 40, parent)
{
    setObjectName(QStringLiteral("frmNovaContagem"));
    // MontaTela must run before the connections and the filter, since PNGIniciar and Panel2 do not
    // exist until it builds them.
    MontaTela();
    connect(BotaoFechar, &QAbstractButton::clicked, this, Protege(this, &TfrmNovaContagem::PNGButton2Click));
    connect(PNGIniciar, &QAbstractButton::clicked, this, Protege(this, &TfrmNovaContagem::PNGIniciarClick));
    // The filter sends Panel2's mouse releases to eventFilter below.
    Panel2->installEventFilter(this);
    InstalaTeclas(this);
}

void TfrmNovaContagem::MontaTela()
{
    const QFont fonte = FonteTahoma(16);
    // Each label shares the left edge 18, width 417 and height 22, and sits 24 pixels above the
    // field it names: label at 10, date edit at 34; label at 76, line edit at 100.
    const auto rotulo = [&](const QString& nome, const QString& texto, int y) {
        auto* l = new QLabel(texto, Face);
        l->setObjectName(nome);
        l->setFont(fonte);
        l->setGeometry(18, y, 417, 22);
        return l;
    };

    Label1 = rotulo(QStringLiteral("Label1"), QStringLiteral("Data base no estoque"), 10);
    dtpDataLancamento = new QDateEdit(Face);
    dtpDataLancamento->setObjectName(QStringLiteral("dtpDataLancamento"));
    dtpDataLancamento->setFont(fonte);
    dtpDataLancamento->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dtpDataLancamento->setCalendarPopup(true);
    dtpDataLancamento->setGeometry(18, 34, 150, 30);
    dtpHoraLancamento = new QTimeEdit(QTime(19, 51, 20), Face);
    dtpHoraLancamento->setObjectName(QStringLiteral("dtpHoraLancamento"));
    dtpHoraLancamento->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    dtpHoraLancamento->setGeometry(176, 34, 110, 30);
    dtpHoraLancamento->setVisible(false);

    Label2 = rotulo(QStringLiteral("Label2"), QStringLiteral("Complemento padrão pro estoque"), 76);
    edComplementoPadrao = new QLineEdit(QStringLiteral("Contagem de estoque"), Face);
    edComplementoPadrao->setObjectName(QStringLiteral("edComplementoPadrao"));
    edComplementoPadrao->setFont(fonte);
    edComplementoPadrao->setGeometry(18, 100, 417, 30);

    Label3 = rotulo(QStringLiteral("Label3"), QStringLiteral("Origem do custo ao carregar o item"), 142);
    cbOrigemCusto = new QComboBox(Face);
    cbOrigemCusto->setObjectName(QStringLiteral("cbOrigemCusto"));
    cbOrigemCusto->setFont(fonte);
    cbOrigemCusto->setEditable(false);
    // The order of these items fixes the codes that getOricus sends: index 0 gives 0, 1 gives 1, 2
    // gives 3.
    cbOrigemCusto->addItems(
        { QStringLiteral("Custo Médio"), QStringLiteral("Custo Informado"), QStringLiteral("Preço de venda") });
    cbOrigemCusto->setCurrentIndex(0);
    cbOrigemCusto->setGeometry(18, 166, 250, 30);

    cbSomenteItensAtivos = new QCheckBox(QStringLiteral("Somente itens ativos?"), Face);
    cbSomenteItensAtivos->setObjectName(QStringLiteral("cbSomenteItensAtivos"));
    cbSomenteItensAtivos->setFont(fonte);
    cbSomenteItensAtivos->setChecked(true);
    cbSomenteItensAtivos->setGeometry(18, 210, 417, 26);

    // A white button panel inside a black 1-pixel frame, at the bottom centre.
    Panel1 = new QFrame(Face);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    PintaFundo(Panel1, Qt::black);
    // Centred horizontally, with 22 pixels left below the frame.
    Panel1->setGeometry((Face->width() - 145) / 2, Face->height() - 37 - 22, 145, 37);
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    PintaFundo(Panel2, Qt::white);
    Panel2->setGeometry(1, 1, 143, 35);
    PNGIniciar = new TBotaoImagem(
        QStringLiteral("Iniciar"), QStringLiteral(":/assets/icones/ok.svg"), QStringLiteral("Confirmar"), Panel2);
    PNGIniciar->setObjectName(QStringLiteral("PNGIniciar"));
    PNGIniciar->setFont(FonteSailec(19));
    auto* l = new QHBoxLayout(Panel2);
    l->setContentsMargins(2, 1, 2, 1);
    l->addWidget(PNGIniciar);
}

void TfrmNovaContagem::showEvent(QShowEvent* event)
{
    TJanelaCabecalho::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising;
    // only a show made by the program resets the date.
    if (!event->spontaneous())
        FormShow();
}

bool TfrmNovaContagem::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == Panel2 && evento->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(evento);
        // position() is local to Panel2, so a press that is dragged off and released outside the
        // panel does nothing. Clicks that land on the button itself go to the button and never
        // reach this filter.
        if (mouse->button() == Qt::LeftButton && Panel2->rect().contains(mouse->position().toPoint())) {
            Protege(this, &TfrmNovaContagem::PNGIniciarClick)();
            // Consumed, so the base class does not see the release.
            return true;
        }
    }
    return TJanelaCabecalho::eventFilter(objeto, evento);
}

void TfrmNovaContagem::FormShow()
{
    // Only the date part is kept in use: the editor shows dd/MM/yyyy, and getJson and
    // PNGIniciarClick read only date().
    dtpDataLancamento->setDateTime(QDateTime::currentDateTime());
}

qint32 TfrmNovaContagem::getOricus() const
{
    switch (cbOrigemCusto->currentIndex()) {
    case 1:
        return 1;
    case 2:
        return 3;
    // Index 0 and -1 (no selection) both give 0.
    default:
        return 0;
    }
}

QString TfrmNovaContagem::getJson()
{
    // Only the complement goes through TrataString; the active flag is sent as -1 or 0, not true
    // or false. With the defaults the body ends with "origemdocusto":0, "somenteitensativos":-1}.
    const QString json = QStringLiteral(R"({"datahoracontagem":")") + DataTexto(dtpDataLancamento->date())
        + kHoraAbertura + QStringLiteral(R"(", )") + QStringLiteral(R"("utilizadataabertura": true, )")
        + QStringLiteral(R"("contagemaberta": true, )") + QStringLiteral(R"("complemento": ")")
        + TrataString(edComplementoPadrao->text()) + QStringLiteral(R"(", )") + QStringLiteral(R"("origemdocusto":)")
        + QString::number(getOricus()) + QStringLiteral(", ") + QStringLiteral(R"("somenteitensativos":)")
        + (cbSomenteItensAtivos->isChecked() ? QStringLiteral("-1") : QStringLiteral("0")) + QStringLiteral("}");
    frmPrincipal->gravaLog(json);
    return json;
}

bool TfrmNovaContagem::checkExistContagem(const QString& dataHora)
{
    bool existe = false;
    {
        const QString texto = QStringLiteral("Aguarde... Verificando contagens existentes");
        TAguardeEscopo aguarde(texto);
        const QString resposta = MetodoGETTratado(QStringLiteral("produtos/retornacontagempordata?datacontagem=")
                + DataHoraConsulta(dataHora) + QStringLiteral("&registroinicial=0"),
            frmPrincipal->Filial->token());
        existe = LeContagemExistente(resposta.toUtf8());
    }
    return existe;
}

void TfrmNovaContagem::PNGIniciarClick()
{
    const QString dataBase = DataTexto(dtpDataLancamento->date());
    // The lookup asks for the chosen day at the fixed hidden time, not at the time the count is
    // opened with; only a count at exactly that time stops the opening here.
    if (checkExistContagem(dataBase + u' ' + HoraTexto(dtpHoraLancamento->time()))) {
        // An existing count ends the attempt and closes the window without opening anything.
        Alerta(QStringLiteral("Já existe uma contagem para esta data e hora"), mtWarning, true, 0);
        close();
        return;
    }
    // Holds a failure of the opening so that it is shown only after the block below ends and
    // aguarde is destroyed.
    std::exception_ptr falhaAbertura;
    {
        const QString texto = QStringLiteral("Aguarde... Esse processo pode demorar muitos minutos :( ");
        TAguardeEscopo aguarde(texto);
        QJsonObject abertura;
        try {
            const QString corpo = getJson();
            const QString resposta = MetodoPOSTTratado(
                QStringLiteral("produtos/aberturacontagemcabecalho"), frmPrincipal->Filial->token(), corpo);
            // An empty answer counts as an object without members: the count may well have been
            // opened, so the branch is marked before the missing date-time stops the opening.
            abertura = LeRespostaAbertura(resposta);
            frmPrincipal->Filial->Setcontagemaberta(true);
            // The combo index is passed here, not the server code that getOricus returns.
            frmPrincipal->SetOrigemCusto(cbOrigemCusto->currentIndex());
            frmPrincipal->SetDataHoraAbertura(DataHoraDaAbertura(abertura));
        } catch (const EAbandonada&) {
            throw;
        } catch (const std::exception&) {
            falhaAbertura = std::current_exception();
        }
        if (!falhaAbertura) {
            aguarde.Texto(QStringLiteral(
                "Aguarde... Apanhando custo e quantidade. Esse processo levará mais alguns minutos. Aguarde!"));
            try {
                // Uses the same date-time text that getJson sent as datahoracontagem.
                frmPrincipal->CarregaContagem(dataBase + kHoraAbertura);
            } catch (const EAbandonada&) {
                // The window closes before the abandonment propagates.
                close();
                throw;
            } catch (const std::exception& erro) {
                // The count is open on the server: the user must know it is there and how to reach
                // it, not try to open it again.
                close();
                // The load's own message comes first, then the notice that the count is open on
                // the server.
                throw EZelvo(MensagemDe(erro) + QStringLiteral("\n\nA contagem de ") + dataBase
                    + QStringLiteral(" foi aberta no servidor, mas seus itens não puderam ser carregados. "
                                     "Clique em \"Nova\" para carregá-la."));
            }
        }
    }
    // This is reached only when the POST or the reading of its answer failed; the loading path
    // never sets falhaAbertura.
    if (falhaAbertura) {
        // The opening may have been done with its answer lost, or refused because the branch already
        // has an open count: the server is asked, and a count open there is loaded.
        MostraFalha(falhaAbertura);
        frmPrincipal->ConfereAbertura();
        if (frmPrincipal->StatusContagem() != stAberta)
            return; // nothing open: the window stays for another try
    }
    // Reached on success, or after a failed opening where ConfereAbertura found an open count and
    // loaded it.
    close();
}

void TfrmNovaContagem::PNGButton2Click()
{
    close();
}
