#include "signin/UTrocarFilial.h"

#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "common/UDialogos.h"
#include "common/UErros.h"
#include "common/UFuncoes.h"
#include "count/UPrincipal.h"
#include "signin/UServidor.h"
#include "ui/UBotaoImagem.h"
#include "ui/UFontes.h"
#include "ui/UTeclas.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

TFrmTrocarFilial* FrmTrocarFilial = nullptr;

namespace {

QLabel* Rotulo(QWidget* pai, const QString& nome, const QString& texto, const QPoint& lugar)
{
    auto* l = new QLabel(texto, pai);
    l->setObjectName(nome);
    l->setFont(FonteSailec(15));
    QPalette paleta = l->palette();
    paleta.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(paleta);
    l->adjustSize();
    l->move(lugar);
    return l;
}

// A combo box whose text the user may also type. What is typed stays as typed: no completion from
// the lines and no new line made of it.
QComboBox* Caixa(QWidget* pai, const QString& nome, const QRect& lugar)
{
    auto* c = new QComboBox(pai);
    c->setObjectName(nome);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    c->setMaxVisibleItems(16);
    c->setFont(FonteSailec(13));
    c->setGeometry(lugar);
    return c;
}

// The line the combo box stands on: its current line while the text is that line's, otherwise the
// line whose text was typed in full; -1 when the text is none of the lines.
int LinhaSelecionada(const QComboBox* caixa)
{
    const QString texto = caixa->currentText();
    const int atual = caixa->currentIndex();
    if (atual >= 0 && caixa->itemText(atual) == texto)
        return atual;
    return caixa->findText(texto, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// The line of the branch whose "codigo" is numero; -1 when none is.
int LinhaDaFilial(const QJsonArray& filiais, qint32 numero)
{
    for (qsizetype i = 0; i < filiais.size(); ++i) {
        const QJsonValue codigo = filiais.at(i).toObject().value(QStringLiteral("codigo"));
        const bool igual = codigo.isString() ? codigo.toString().trimmed() == QString::number(numero)
                                             : codigo.isDouble() && codigo.toDouble() == double(numero);
        if (igual)
            return int(i);
    }
    return -1;
}

// Selects a line, or no line with an empty text when there is no such line.
void SelecionaLinha(QComboBox* caixa, int linha)
{
    if (linha >= 0 && linha < caixa->count()) {
        caixa->setCurrentIndex(linha);
    } else {
        caixa->setCurrentIndex(-1);
        caixa->setEditText(QString());
    }
}

} // namespace

TFrmTrocarFilial::TFrmTrocarFilial(QWidget* parent)
    : TJanelaCabecalho(QStringLiteral("Trocar de Filial"), QSize(469, 246), 40, parent)
{
    setObjectName(QStringLiteral("FrmTrocarFilial"));
    setWindowTitle(QStringLiteral("Trocar de Filial"));

    Panel3 = Fundo;
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Label9 = Titulo;
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->adjustSize(); // the title is as wide as its text, from where the layout puts it
    Label9->move(12, 9);
    PNGButton2 = BotaoFechar;
    PNGButton2->setGeometry(429, 2, 36, 32);
    Panel5 = Face;
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setGeometry(4, 40, 461, 201);

    Label11 = Rotulo(Panel5, QStringLiteral("Label11"), QStringLiteral("Empresa"), QPoint(11, 18));
    ComboBoxEmpresa = Caixa(Panel5, QStringLiteral("ComboBoxEmpresa"), QRect(11, 39, 446, 26));
    Label12 = Rotulo(Panel5, QStringLiteral("Label12"), QStringLiteral("Filial"), QPoint(11, 72));
    ComboBoxFilial = Caixa(Panel5, QStringLiteral("ComboBoxFilial"), QRect(11, 93, 446, 26));
    setTabOrder(ComboBoxEmpresa, ComboBoxFilial);

    Panel6 = new QFrame(Panel5);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    Panel6->setGeometry(160, 145, 145, 37);
    PintaFundo(Panel6, Cores::Verde);
    Panel9 = new QFrame(Panel6);
    Panel9->setObjectName(QStringLiteral("Panel9"));
    Panel9->setGeometry(1, 1, 143, 35);
    PintaFundo(Panel9, Qt::white);
    PNGButton5 = new TBotaoImagem(
        QStringLiteral("Conectar"), QStringLiteral(":/assets/icones/ok.svg"), QStringLiteral("Confirmar"), Panel9);
    PNGButton5->setObjectName(QStringLiteral("PNGButton5"));
    PNGButton5->setFont(FonteSailec(19));
    PNGButton5->SetCorTexto(QColor(0x33, 0x33, 0x33));
    PNGButton5->SetTamanhoFigura(QSize(24, 24));
    auto* l = new QHBoxLayout(Panel9);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(PNGButton5);

    // Only what the user does reloads the branches: choosing a line, or typing.
    connect(ComboBoxEmpresa, &QComboBox::textActivated, this, Protege(this, &TFrmTrocarFilial::ComboBoxEmpresaChange));
    connect(ComboBoxEmpresa->lineEdit(), &QLineEdit::textEdited, this,
        Protege(this, &TFrmTrocarFilial::ComboBoxEmpresaChange));
    connect(PNGButton5, &QAbstractButton::clicked, this, Protege(this, &TFrmTrocarFilial::PNGButton5Click));
    connect(PNGButton2, &QAbstractButton::clicked, this, Protege(this, &TFrmTrocarFilial::PNGButton2Click));
    InstalaTeclas(this);
}

void TFrmTrocarFilial::showEvent(QShowEvent* event)
{
    TJanelaCabecalho::showEvent(event);
    if (!event->spontaneous())
        ExecutaProtegido([this] { FormShow(); });
}

void TFrmTrocarFilial::FormShow()
{
    CarregarEmpresas();
    const TFilial& filial = *frmPrincipal->Filial;
    const QString chave = ChaveEmpresa(filial.tdoemp(), filial.codemp());
    for (int i = 0; i < ComboBoxEmpresa->count(); ++i) {
        if (LinhaEhDaEmpresa(ComboBoxEmpresa->itemText(i), filial.tdoemp(), chave)) {
            ComboBoxEmpresa->setCurrentIndex(i);
            ComboBoxEmpresaChange();
            // The connected branch by its number, wherever the server lists it: a user who may see
            // only some of the branches has them at other places than their numbers.
            SelecionaLinha(ComboBoxFilial, LinhaDaFilial(Filiais, filial.codfil()));
            return;
        }
    }
}

void TFrmTrocarFilial::CarregarEmpresas()
{
    // The branches belong to the company lines being replaced: they go too.
    ComboBoxFilial->clear();
    SelecionaLinha(ComboBoxFilial, -1);
    Filiais = QJsonArray();
    ComboBoxEmpresa->clear();
    Empresas = QJsonArray();

    Empresas = LeEmpresas(
        MetodoGETTratado(QStringLiteral("empresa/empresasnfceusuario"), frmPrincipal->Filial->token()).toUtf8());
    for (const QJsonValue& empresa : std::as_const(Empresas))
        ComboBoxEmpresa->addItem(LinhaEmpresa(empresa.toObject()));
    SelecionaLinha(ComboBoxEmpresa, -1);
}

qint16 TFrmTrocarFilial::Extraitdoemp() const
{
    return TipoEmpresaDaLinha(ComboBoxEmpresa->currentText());
}

void TFrmTrocarFilial::ComboBoxEmpresaChange()
{
    const qint16 tipo = Extraitdoemp();
    CarregarFiliais(tipo, PrefixoEmpresa(tipo, ComboBoxEmpresa->currentText()));
}

void TFrmTrocarFilial::CarregarFiliais(qint16 tdodoc, const QString& Empresa)
{
    ComboBoxFilial->clear();
    SelecionaLinha(ComboBoxFilial, -1);
    Filiais = QJsonArray();

    Filiais = LeFiliais(MetodoGETTratado(CaminhoFiliais(tdodoc, Empresa), frmPrincipal->Filial->token()).toUtf8());
    for (const QJsonValue& filial : std::as_const(Filiais))
        ComboBoxFilial->addItem(LinhaFilial(filial.toObject()));
    SelecionaLinha(ComboBoxFilial, Filiais.size() == 1 ? 0 : -1);
}

void TFrmTrocarFilial::ConectaFilial()
{
    const int empresa = LinhaSelecionada(ComboBoxEmpresa);
    if (empresa < 0 || empresa >= Empresas.size())
        return;
    try {
        if (ComboBoxEmpresa->currentText().trimmed().isEmpty()) {
            Alerta(QStringLiteral("Selecione uma empresa!"), mtWarning, true, 0);
            return;
        }
        // A branch typed by hand that is none of the lines has no branch to connect to.
        const int filial = LinhaSelecionada(ComboBoxFilial);
        if (ComboBoxFilial->currentText().trimmed().isEmpty() || filial < 0 || filial >= Filiais.size()) {
            Alerta(QStringLiteral("Selecione uma filial!"), mtWarning, true, 0);
            return;
        }
        const QString corpo = CorpoConectarFilial(Empresas.at(empresa).toObject(), Filiais.at(filial).toObject());
        const QString resposta
            = MetodoPOSTTratado(QStringLiteral("tokens/conectarfilial"), frmPrincipal->Filial->token(), corpo);
        frmPrincipal->Filial->Settoken(LeTokenFilial(resposta.toUtf8()));
    } catch (const std::exception& e) {
        if (!MensagemDe(e).toUpper().contains(QStringLiteral("DATABASE IS LOCKED")))
            throw;
        Alerta(QStringLiteral("Já existe uma instância aberta para este CNPJ!"), mtError, true, 0);
    }
}

void TFrmTrocarFilial::PNGButton5Click()
{
    ConectaFilial();
    accept();
}

void TFrmTrocarFilial::PNGButton2Click()
{
    reject();
}
