#include "app/URoteiroManual.h"

#include "app/UAplicacao.h"
#include "common/UDialogos.h"
#include "common/URegistro.h"
#include "count/UCsv.h"
#include "count/UGradeMatriz.h"
#include "count/UListaContagens.h"
#include "count/UNovaContagem.h"
#include "count/UPrincipal.h"
#include "count/UVariacoes.h"
#include "data/UMemTable.h"
#include "server/UFuncoesHTTP.h"
#include "signin/ULogin.h"
#include "signin/UTrocarFilial.h"
#include "ui/UAguarde.h"
#include "ui/UBotaoImagem.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"
#include "ui/UTeclas.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>

#include <deque>
#include <functional>

namespace {

// A window that opens modally and what to do with it once it has been painted.
struct TModal {
    std::function<void(QWidget*)> Acao;
};

class TRoteiro : public QObject {
public:
    explicit TRoteiro(const QString& pasta)
        : QObject(qApp)
        , FPasta(pasta)
    {
        QDir().mkpath(QDir(FPasta).filePath(QStringLiteral("imagens")));
        FSonda.setInterval(50);
        connect(&FSonda, &QTimer::timeout, this, [this] { OlhaModal(); });
        FSonda.start();
    }

    void Executa();

private:
    QString FPasta;
    QTimer FSonda;
    std::deque<TModal> FModais;
    QPointer<QWidget> FModalVisto;
    QElapsedTimer FDesdeQueApareceu;
    QPointer<QWidget> FModalTratado;
    bool FDispensar = false; // every window that opens is closed doing nothing

    // Lets the program run (paint, answer, time out) for a while.
    static void Aguarda(int ms)
    {
        QEventLoop laco;
        QTimer::singleShot(ms, &laco, &QEventLoop::quit);
        laco.exec();
    }
    static bool Ocupado()
    {
        if (QApplication::activeModalWidget() || EsperasEmCurso() > 0 || AguardeAtivo())
            return true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<TFrmAguarde*>(w))
                return true;
        return false;
    }
    static void AguardaOcioso(int limiteMs = 60000)
    {
        QElapsedTimer relogio;
        relogio.start();
        do
            Aguarda(150);
        while (Ocupado() && relogio.elapsed() < limiteMs);
        Aguarda(250);
    }
    void Salva(QWidget* alvo, const QString& nome)
    {
        qInfo("Roteiro do manual: %s", qPrintable(nome));
        const QString arquivo = QDir(FPasta).filePath(QStringLiteral("imagens/") + nome);
        if (!alvo->grab().save(arquivo, "PNG"))
            qWarning("Roteiro do manual: não foi possível gravar %s", qPrintable(arquivo));
    }
    // The next modal window to open gets acao, once it has shown for a moment.
    void NaProximaModal(std::function<void(QWidget*)> acao) { FModais.push_back({std::move(acao)}); }
    void OlhaModal()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A wait window closes by itself when its work ends.
        if (!modal || !modal->isVisible() || modal == FModalTratado || qobject_cast<TFrmAguarde*>(modal))
            return;
        if (modal != FModalVisto) {
            FModalVisto = modal;
            FDesdeQueApareceu.start();
            qInfo("Roteiro do manual: janela %s %s", modal->metaObject()->className(), qPrintable(modal->objectName()));
            return;
        }
        if (FDesdeQueApareceu.elapsed() < 600)
            return;
        if (FModais.empty() && FDispensar) {
            FModalTratado = modal;
            QTimer::singleShot(0, modal, [modal] { Dispensa(modal); });
            return;
        }
        if (FModais.empty()) {
            // A window the walk did not expect: said, and closed, so that the walk goes on.
            if (FDesdeQueApareceu.elapsed() < 3000)
                return;
            FModalTratado = modal;
            QString texto;
            if (const auto* memo = modal->findChild<QPlainTextEdit*>())
                texto = memo->toPlainText();
            else if (const auto* caixa = qobject_cast<QMessageBox*>(modal))
                texto = caixa->text();
            qWarning("Roteiro do manual: janela inesperada %s %s: %s", modal->metaObject()->className(),
                qPrintable(modal->objectName()), qPrintable(texto));
            QTimer::singleShot(0, modal, [modal] { Dispensa(modal); });
            return;
        }
        FModalTratado = modal;
        const TModal m = std::move(FModais.front());
        FModais.pop_front();
        // Run outside the timer's own call: the action may open windows and wait.
        QTimer::singleShot(0, modal, [m, modal] { m.Acao(modal); });
    }
    // Closes a window doing nothing: "Não" to a question, "Ok" to a message.
    static void Dispensa(QWidget* janela)
    {
        if (janela->findChild<QAbstractButton*>(QStringLiteral("BtnNao")))
            Clica(janela, "BtnNao");
        else if (janela->findChild<QAbstractButton*>(QStringLiteral("BtnOk")))
            Clica(janela, "BtnOk");
        else if (auto* d = qobject_cast<QDialog*>(janela))
            d->reject();
        else
            janela->close();
    }
    static void Clica(QWidget* janela, const char* botao)
    {
        if (auto* b = janela->findChild<QAbstractButton*>(QString::fromLatin1(botao)))
            b->click();
        else
            janela->close();
    }
    // The next window's picture, then the window closed doing nothing ("Não" to a question).
    void Fotografa(const QString& nome)
    {
        NaProximaModal([this, nome](QWidget* janela) {
            Salva(janela, nome);
            Dispensa(janela);
        });
    }
    // Positions in the grid of the first items with (or without) a grid.
    static QList<int> Linhas(bool grade, int quantas)
    {
        TMemTable* itens = frmPrincipal->cdsItens;
        const TMemField* obriga = itens->FieldByName(QStringLiteral("obrigagrade"));
        QList<int> linhas;
        for (int i = 0; i < itens->RecordCount() && linhas.size() < quantas; ++i)
            if (obriga->ValueAt(itens->RowAt(i)).toBool() == grade)
                linhas << i;
        return linhas;
    }
    static int PrimeiraLinha(bool grade)
    {
        const QList<int> l = Linhas(grade, 1);
        return l.isEmpty() ? -1 : l.first();
    }
    QString Barras(int posicao) const
    {
        TMemTable* itens = frmPrincipal->cdsItens;
        return itens->FieldByName(QStringLiteral("barras"))->StringAt(itens->RowAt(posicao)).trimmed();
    }
    void Le(const QString& codigo)
    {
        frmPrincipal->edtLeitura->setText(codigo);
        ExecutaProtegido([] { frmPrincipal->ProcessaLeitura(); });
        AguardaOcioso();
    }
    // The saves made while the server was away reach it by themselves, the tries further apart
    // each time.
    static void AguardaEnvio()
    {
        QElapsedTimer relogio;
        relogio.start();
        while (frmPrincipal->lblPendentes->isVisible() && relogio.elapsed() < 120000)
            Aguarda(250);
        AguardaOcioso();
    }
    void EscolheLinha(int posicao)
    {
        frmPrincipal->DBGrid1->setFocus();
        frmPrincipal->DBGrid1->setCurrentIndex(
            frmPrincipal->dsItens->index(posicao, frmPrincipal->dsItens->ColumnOfField(QStringLiteral("quantidade"))));
    }
    void Digita(int posicao, double quantidade)
    {
        TMemTable* itens = frmPrincipal->cdsItens;
        ExecutaProtegido([&] {
            itens->SetRecNo(posicao + 1);
            itens->Edit();
            itens->FieldByName(QStringLiteral("quantidade"))->SetAsFloat(quantidade);
            itens->Post();
        });
        AguardaOcioso();
    }
};

void TRoteiro::Executa()
{
    frmPrincipal->activateWindow();
    AguardaOcioso();
    TMemTable* itens = frmPrincipal->cdsItens;

    // The workspace as the count opens.
    Salva(frmPrincipal, QStringLiteral("principal.png"));

    // Typing and scanning: a few items counted, one scanned twice, one with a multiplier.
    const QList<int> simples = Linhas(false, 7);
    if (simples.size() < 7) {
        qWarning("Roteiro do manual: a contagem tem poucos itens sem grade");
        TerminaAplicacao();
        return;
    }
    Digita(simples[0], 3);
    Le(Barras(simples[1]));
    Le(Barras(simples[2]));
    Le(Barras(simples[1]));
    Le(QStringLiteral("6*") + Barras(simples[3]));
    Salva(frmPrincipal->pnlLeitura, QStringLiteral("leitura.png"));
    Le(QStringLiteral("7899999999994"));
    Salva(frmPrincipal->pnlLeitura, QStringLiteral("leitura-nao-encontrado.png"));

    // Sizes and colours: typed in the table, then the same lines as the list.
    const int grade = PrimeiraLinha(true);
    if (grade >= 0) {
        EscolheLinha(grade);
        const TVisaoVariacoes visao = frmVariacoes->Visao();
        frmVariacoes->DefineVisao(TVisaoVariacoes::Tabela, false);
        NaProximaModal([this](QWidget*) {
            TModeloMatriz* m = frmVariacoes->FModeloMatriz;
            const QStringList valores{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("0"), QStringLiteral("3")};
            for (int l = 0, i = 0; l + 1 < m->rowCount(); ++l)
                for (int c = 0; c + 1 < m->columnCount() && i < valores.size(); ++c)
                    if (m->LinhaDaCelula(m->index(l, c)) >= 0)
                        ExecutaProtegido([&] { m->Grava(m->index(l, c), valores[i++], true); });
            frmVariacoes->grdMatriz->setCurrentIndex(m->index(1, 1));
            Aguarda(300);
            Salva(frmVariacoes, QStringLiteral("variacoes-tabela.png"));
            ExecutaProtegido([] { frmVariacoes->DefineVisao(TVisaoVariacoes::Lista, false); });
            Aguarda(300);
            Salva(frmVariacoes, QStringLiteral("variacoes-lista.png"));
            frmVariacoes->close();
        });
        ExecutaProtegido([] { frmPrincipal->DBGrid1EditButtonClick(); });
        AguardaOcioso();
        frmVariacoes->DefineVisao(visao, false);
    }

    // The search box of F3 on the "Nome" column.
    frmPrincipal->DBGrid1->setFocus();
    frmPrincipal->DBGrid1->setCurrentIndex(frmPrincipal->dsItens->index(0, frmPrincipal->dsItens->ColumnOfField(QStringLiteral("nome"))));
    NaProximaModal([this](QWidget* janela) {
        if (auto* caixa = qobject_cast<QInputDialog*>(janela)) {
            caixa->setTextValue(QStringLiteral("camiseta"));
            Aguarda(200);
        }
        Salva(janela, QStringLiteral("pesquisa.png"));
        if (auto* d = qobject_cast<QDialog*>(janela))
            d->reject();
    });
    ExecutaProtegido([] {
        int tecla = kTeclaPesquisa.key();
        frmPrincipal->DBGrid1KeyDown(tecla, Qt::NoModifier);
    });
    AguardaOcioso();

    // Progress, and only the items not counted yet.
    frmPrincipal->cbSoNaoContados->setChecked(true);
    AguardaOcioso();
    Salva(frmPrincipal, QStringLiteral("so-nao-contados.png"));
    frmPrincipal->cbSoNaoContados->setChecked(false);
    AguardaOcioso();

    // Without the server: the address pointed where nothing answers, three items saved, the
    // message of the outage closed; the rows marked and the band at the foot; then the server back.
    {
        const std::unique_ptr<QSettings> registro = AbreRegistro();
        const QString endereco = registro->value(QStringLiteral("URLBase")).toString();
        registro->setValue(QStringLiteral("URLBase"), QStringLiteral("https://127.0.0.1:9/servidor/"));
        GravaRegistro(*registro);
        ReiniciaTransporte();
        // The message of the outage, once.
        FDispensar = true;
        itens->First();
        Digita(simples[4], 5);
        Digita(simples[5], 2);
        Digita(simples[6], 7);
        EscolheLinha(simples[6]);
        AguardaOcioso();
        FDispensar = false;
        Salva(frmPrincipal, QStringLiteral("sem-conexao.png"));
        registro->setValue(QStringLiteral("URLBase"), endereco);
        GravaRegistro(*registro);
        ReiniciaTransporte();
        AguardaEnvio();
    }

    // The questions of closing and zeroing, answered "Não".
    Fotografa(QStringLiteral("encerrar.png"));
    ExecutaProtegido([] { frmPrincipal->pngEncerraClick(); });
    AguardaOcioso();
    Fotografa(QStringLiteral("zerar.png"));
    ExecutaProtegido([] { frmPrincipal->ZerarQuantidadesClick(); });
    AguardaOcioso();

    // An import of a small file: two items, a code that is not in the count, an item with a grid,
    // a line that does not read; the message at its end.
    {
        const QString csv = QDir(QDir::tempPath()).filePath(QStringLiteral("zelvo-manual-importacao.csv"));
        const TMemField* codigo = itens->FieldByName(QStringLiteral("codigo"));
        QStringList linhas{CabecalhoCsv};
        linhas << LinhaCsv(codigo->IntegerAt(itens->RowAt(simples[0])), QStringLiteral("ITEM"), QString(), 4, 10)
               << LinhaCsv(codigo->IntegerAt(itens->RowAt(simples[1])), QStringLiteral("ITEM"), QString(), 2, 10)
               << LinhaCsv(999999999, QStringLiteral("ITEM QUE NÃO EXISTE"), QString(), 1, 1);
        if (grade >= 0)
            linhas << LinhaCsv(codigo->IntegerAt(itens->RowAt(grade)), QStringLiteral("ITEM COM GRADE"), QString(), 6, 10);
        linhas << QStringLiteral("12;CANETA;789;dois;texto");
        ExecutaProtegido([&] { GravaLinhasAnsi(csv, linhas); });
        qInfo("Roteiro do manual: importação");
        NaProximaModal([csv](QWidget* janela) {
            qInfo("Roteiro do manual: arquivo %s em %s", qPrintable(csv), janela->metaObject()->className());
            // As the user does: the name typed, then "Abrir".
            auto* nome = janela->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* botoes = janela->findChild<QDialogButtonBox*>();
            QPushButton* abrir = botoes ? botoes->button(QDialogButtonBox::Open) : nullptr;
            if (nome && abrir) {
                nome->setText(csv);
                abrir->click();
            } else {
                janela->close();
            }
        });
        Fotografa(QStringLiteral("importar.png"));
        ExecutaProtegido([] { frmPrincipal->ImportardeCSV1Click(); });
        AguardaOcioso();
        QFile::remove(csv);
    }

    // The other windows as they open, shown and put away again: what they would do on closing (load
    // another branch, open a count) is not for the pictures.
    for (const auto& [janela, nome] : {std::pair<QWidget*, QString>{frmNovaContagem, QStringLiteral("nova-contagem.png")},
             {frmListaContagens, QStringLiteral("lista-contagens.png")},
             {FrmTrocarFilial, QStringLiteral("empresa-filial.png")}}) {
        janela->show();
        AguardaOcioso();
        Salva(janela, nome);
        janela->hide();
        AguardaOcioso();
    }
    // The sign-in as it opens, before its automatic entry.
    FrmLogin->show();
    Aguarda(300);
    Salva(FrmLogin, QStringLiteral("entrada.png"));
    FrmLogin->hide();

    // The page of keys, from the same table the windows take their keys from.
    QSaveFile teclas(QDir(FPasta).filePath(QStringLiteral("16-teclas.md")));
    if (teclas.open(QIODevice::WriteOnly)) {
        teclas.write(PaginaDeTeclas().toUtf8());
        teclas.commit();
    }
    AguardaEnvio();
    // Leaving asks only when something was not sent: then it leaves all the same.
    NaProximaModal([](QWidget* janela) { Clica(janela, "BtnSim"); });
    TerminaAplicacao();
}

} // namespace

void AgendaRoteiroManual()
{
    const QString pasta = qEnvironmentVariable("ZELVO_MANUAL");
    if (pasta.isEmpty())
        return;
    auto* roteiro = new TRoteiro(pasta);
    // Once the count is on screen and nothing is being waited for.
    auto* espera = new QTimer(roteiro);
    auto relogio = std::make_shared<QElapsedTimer>();
    relogio->start();
    QObject::connect(espera, &QTimer::timeout, roteiro, [roteiro, espera, relogio] {
        const bool pronto = frmPrincipal && frmPrincipal->isVisible() && frmPrincipal->cdsItens->RecordCount() > 0
            && !QApplication::activeModalWidget() && EsperasEmCurso() == 0 && !AguardeAtivo();
        if (!pronto) {
            if (relogio->elapsed() > 120000) {
                qWarning("Roteiro do manual: a contagem não apareceu na tela");
                espera->stop();
                TerminaAplicacao();
            }
            return;
        }
        espera->stop();
        roteiro->Executa();
    });
    espera->start(250);
}
