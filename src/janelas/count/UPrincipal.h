#pragma once
// The count workspace, the program's main window: the item and variation tables of the count being
// worked on, the count's state and the switches the loading, editing and closing operations use to
// coordinate, the header with company, branch and user, the item grid and the command panels.
// One instance, frmPrincipal, created first at start-up. The operations themselves live in their
// own files under count/; the handlers here stay short and call them.

#include "count/UCorposContagem.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QToolButton;
class QFrame;
class QLabel;
class QMenu;
class QAction;
class TBotaoImagem;
class TDataGrid;
class TFilial;
class TMemTable;
class TMemField;
class TMemTableModel;
class TUsuario;
class TAguardeEscopo;
class TDiario;
class TEnvioDiario;
class QTimer;
struct TContagemDiario;
struct TItemSemLinhas;
struct TItemExigente;
class TIndiceLeitura;

enum TStatusContagem { stAberta, stEncerrada, stNone };
enum TSentidoAlteracaoQtde { saItemToVar, saVarToItem };

class TfrmPrincipal : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPrincipal(QWidget* parent = nullptr);
    ~TfrmPrincipal() override;

    // --- connection state (owned here) ----------------------------------------------------------
    TFilial* Filial = nullptr;
    TUsuario* Usuario = nullptr;

    // --- workspace properties -------------------------------------------------------------------
    TStatusContagem StatusContagem() const { return FStatus; }
    void SetStatus(TStatusContagem Value);
    TSentidoAlteracaoQtde SentidoAlteracaoQtde() const { return FSentidoAlteracaoQtde; }
    void SetSentidoAlteracaoQtde(TSentidoAlteracaoQtde Value) { FSentidoAlteracaoQtde = Value; }
    bool AtualizaItensServidor() const { return FAtualizaItensServidor; }
    void SetAtualizaItensServidor(bool Value) { FAtualizaItensServidor = Value; }
    bool PermiteInserirProdutos() const { return FPermiteInserirProdutos; }
    void SetPermiteInserirProdutos(bool Value) { FPermiteInserirProdutos = Value; }
    const QDateTime& DataHoraAbertura() const { return FDataHoraAbertura; }
    void SetDataHoraAbertura(const QDateTime& Value) { FDataHoraAbertura = Value; }
    const QString& FiltroDBGrid() const { return FFiltroDBGrid; }
    void SetFiltroDBGrid(const QString& Value) { FFiltroDBGrid = Value; }
    qint32 OrigemCusto() const { return FOrigemCusto; }
    void SetOrigemCusto(qint32 Value) { FOrigemCusto = Value; }
    bool AbrirTelaPesquisaProdutos() const { return FAbrirTelaPesquisaProdutos; }
    void SetAbrirTelaPesquisaProdutos(bool Value) { FAbrirTelaPesquisaProdutos = Value; }

    // Grid column by which the item table was last sorted by a title click; -1 when none.
    int OldColumn = -1;

    // --- tables ---------------------------------------------------------------------------------
    TMemTable* cdsItens;
    TMemTable* cdsVariacao;
    TMemTable* cdsContagem;
    TMemTableModel* dsItens;
    TMemTableModel* dsVariacao;
    TMemTableModel* dsContagem;

    // --- components -----------------------------------------------------------------------------
    QFrame* pnlTitulo;
    QLabel* ImgLogo;
    QLabel* LblTitulo;
    TBotaoImagem* PNGButton1; // minimise
    TBotaoImagem* PNGButton8; // close
    QFrame* pnlCabecalho;
    QLabel* Label6; // company name
    QLabel* Label7; // company document
    QLabel* Label8; // user
    QFrame* Panel7;
    TBotaoImagem* PNGButton4; // "Trocar de Filial"
    QLabel* lblContagem;
    QLabel* lblQtde;
    QCheckBox* cbMostraNegativos;
    TDataGrid* DBGrid1;
    QMenu* PopupMenu1;
    QAction* ExportarparaCSV1;
    QAction* ImportardeCSV1;
    QAction* ZerarQuantidades;
    QFrame* pnlRodape;
    QFrame* pnlNova;
    TBotaoImagem* PNGNovaContagem;
    QFrame* pnlListar;
    TBotaoImagem* PNGLista;
    QFrame* pnlEncerra;
    TBotaoImagem* pngEncerra;
    QFrame* pnlExportaCSV;
    TBotaoImagem* pngExportaCSV;
    QFrame* pngImportaCSV; // the panel of "Importa CSV"
    TBotaoImagem* PNGButton3;
    QFrame* Panel8;
    TBotaoImagem* PNGButton2;
    QMenu* ppmOutros;
    QAction* Zerarquantidadesdetodosprodutos1;
    QLabel* lblTotalInventario;
    QLabel* lblPendentes; // "Sem conexão: N itens aguardando envio"
    // The scan band, shown while a count is open.
    QFrame* pnlLeitura;
    QLineEdit* edtLeitura; // "Leitura"
    QLabel* lblModoLeitura; // "Somar (F4)" / "Informar quantidade (F4)"
    QLabel* lblAvisoLeitura; // what the last scan came to, when it needs saying
    QLabel* lblProgresso; // "Contados: 1.234 de 2.801"
    QCheckBox* cbSoNaoContados;
    QToolButton* btnNaoEncontrados; // "Não encontrados: N"
    QListWidget* lstLeituras; // the last five scans

    // --- functions of the workspace -------------------------------------------------------------
    void DisplayQtdeRegistros();
    void gravaLog(const QString& S);
    // Folder of the one-line log: "c:\temp\" on Windows, "/tmp/zelvo/" elsewhere. Tests may move it.
    static QString PastaLog();
    static void DefinePastaLog(const QString& pasta);

    // --- start-up -------------------------------------------------------------------------------
    void FormShow();
    // Runs the first-show flow, then shows the window (unless the program is ending).
    void MostraInicial();

    // --- loading --------------------------------------------------------------------------------
    void CarregaDadosEmpresa();
    QString getContagemAberta();
    void CarregaContagem(const QString& dataHora);
    // The state the tables are in while a count's pages are stored: new rows allowed, code and name
    // writable, quantities flowing from the lines to the item, the grid's filter off, no repaints.
    void IniciaModoCarga();
    void TerminaModoCarga();

    // --- table events and item sync -------------------------------------------------------------
    void cdsItensNewRecord(TMemTable& DataSet);
    void cdsVariacaoNewRecord(TMemTable& DataSet);
    void cdsItensAfterScroll(TMemTable& DataSet);
    void cdsItensBeforePost(TMemTable& DataSet);
    void cdsVariacaoAfterPost(TMemTable& DataSet);
    void AtualizaQtdeServidor();

    // --- commands -------------------------------------------------------------------------------
    void PNGButton1Click();
    void PNGButton8Click();
    void PNGButton4Click();
    void PNGNovaContagemClick();
    void PNGListaClick();
    void pngEncerraClick();
    void PNGButton2Click();
    void ExportarparaCSV1Click();
    void ImportardeCSV1Click();
    void ZerarQuantidadesClick();
    void Zerarquantidadesdetodosprodutos1Click();
    void DBGrid1EditButtonClick();
    void DBGrid1KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void DBGrid1TitleClick(int Column);
    void FiltraItens();

    // What is typed in the item grid and not yet stored (an open cell, a row in editing) is stored,
    // and so sent, before a command empties the tables, changes the session or ends the program;
    // when that fails the command stops there and the typed value stays for the user.
    void GravaEdicaoPendente();

    // --- closing ----------------------------------------------------------------------------------
    void EncerraContagem();
    void SetStatusContagemServidor(const QString& vDataHora, bool vContAberta);

    // --- what the server holds ------------------------------------------------------------------
    // No count on screen, as after a closing: tables empty, labels cleared, "Nova" and "Lista"
    // offered.
    void MostraSemContagem();
    // Reads which count of the connected branch is open and loads it, or shows no count when none
    // is. Until that has gone through, the branch's count is unknown (ContagemPendente): the next
    // branch switch, even to the same branch, and "Nova" read it again.
    void MostraContagemAberta();
    bool ContagemPendente() const { return FContagemPendente; }
    // After a write whose outcome is unknown (its answer was lost, or the server refused it, maybe
    // as already done): asks the server again and shows what it holds. Its own failures are not
    // shown (the write's failure already was); the workspace then stays as it is.
    void ConfereAbertura();
    void ConfereEncerramento(const QDateTime& contagem);
    // A count closed, as the closing leaves the workspace.
    void MostraEncerrada();

    // --- the journal of saves ---------------------------------------------------------------------
    // Every item save of an open count is written to the journal (DM) before it is sent. A save the
    // server does not answer stays there, pending: the row is stored and marked, counting goes on,
    // and the pending items are sent in the background (FEnvio) once the server is back. Without a
    // data module (some tests) saves go straight to the server.
    TDiario* Diario() const;
    // Connects the workspace to the data module's journal (DM is created after this window).
    void LigaDiario();
    TEnvioDiario* Envio() const { return FEnvio; }
    // The count on screen as the journal knows it; nothing when no count is open.
    std::optional<TContagemDiario> ContagemDiario() const;
    // The same while it is being loaded (not open on screen yet); nothing without a date-time.
    std::optional<TContagemDiario> ContagemDaTela() const;
    // Items of the count on screen waiting to be sent, and refused by the server.
    int ItensPendentes() const { return FQtdePendentes; }
    int ItensRecusados() const { return int(FMarcas.size()) - FQtdePendentes; }
    // The item's mark: none, pending, or refused with the server's message.
    enum class TMarcaItem { Nenhuma, Pendente, Recusado };
    TMarcaItem MarcaDoItem(qint64 codigo) const;
    // Puts the pending and refused saves of the count just loaded back over the server's values
    // (run inside the load) and has the pending ones sent.
    void RestauraDiario();
    // Tells the user of the branch's counts that are no longer open and still hold saves that never
    // reached the server, and offers to export them to a CSV file.
    void AvisaOutrasContagens();
    // Before the count leaves the screen (a branch switch, the end of the program): with pending
    // items, asks whether to go on; true to go on.
    bool ConfirmaSaidaComPendentes();
    // Before a closing: every pending item is sent; fails, telling why, when one could not be or a
    // refused one is still refused.
    void EnviaPendentesAntesDeEncerrar();

    // --- counting by scanning ---------------------------------------------------------------------
    // Enter in the scan field: the item the code names (bar code, then item code; "12*code" counts
    // twelve) is counted: one more (mode "Somar"), or its quantity opened for typing (mode "Informar
    // quantidade"), or its variation window opened (an item with a grid). Unknown codes and items
    // left out are told in the band, never in a dialog.
    void ProcessaLeitura();
    void FocaLeitura();
    // The count's items by bar code and code, for a scan read elsewhere; null before a load.
    const TIndiceLeitura* IndiceLeitura() const { return FIndiceLeitura.get(); }
    void IniciaLeitura(); // after a load: the index, the counted items
    void AlternaModoLeitura();
    bool ModoInformar() const { return FModoInformar; }
    // Ctrl+Z: the last scan still undone is undone (its quantity back, the row saved again).
    void DesfazLeitura();
    const QStringList& CodigosNaoEncontrados() const { return FNaoEncontrados; }
    void ExportaNaoEncontrados();
    // Items counted: quantity not zero, or saved during this count (zero included).
    int ItensContados() const;
    bool ItemContado(qint64 codigo) const;
    void SetSoNaoContados(bool valor);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<TFilial> FFilial;
    std::unique_ptr<TUsuario> FUsuario;
    TStatusContagem FStatus = stNone;
    TSentidoAlteracaoQtde FSentidoAlteracaoQtde = saItemToVar;
    bool FAtualizaItensServidor = false;
    bool FPermiteInserirProdutos = false;
    QDateTime FDataHoraAbertura;
    QString FFiltroDBGrid;
    qint32 FOrigemCusto = 0;
    bool FAbrirTelaPesquisaProdutos = true;
    bool FTrazerParaFrente = false;
    // The connected branch's open count has not been read yet (its lookup or load failed).
    bool FContagemPendente = false;

    // The fields the events of every stored or visited item read, looked up once: by name, the
    // look-ups cost more than the events' own work on an import's or a load's many rows.
    TMemField* FItemQuantidade = nullptr;
    TMemField* FItemCustoUnitario = nullptr;
    TMemField* FItemCustoTotal = nullptr;
    TMemField* FItemObrigaGrade = nullptr;
    TMemField* FVariacaoQuantidade = nullptr;

    // Journal: the marks of the items of the count on screen, the sender, and what waits to be told
    // to the user until no request, wait window or dialog is in the way.
    struct TMarca {
        bool Recusado = false;
        QString Mensagem;
    };
    QHash<qint64, TMarca> FMarcas;
    int FQtdePendentes = 0;
    TEnvioDiario* FEnvio = nullptr;
    bool FQuedaAvisada = false; // the connection message was given for this outage
    bool FRenovaToken = false; // the sender waits for a new sign-in
    bool FDrenando = false; // a closing sends what is pending, and tells of it in its own message
    // Saves of "Zerar quantidades" written to the journal a block ahead of their turn, one sync to
    // disk for the block instead of one a save: the item's code → its entry and what it holds.
    struct TRegistroAntecipado {
        qint64 Id = 0;
        double CustoUnitario = 0;
        QList<TLinhaVariacao> Linhas;
    };
    QHash<qint64, TRegistroAntecipado> FRegistrosAntecipados;
    // Those of them the server took, to be marked sent together: a mark lost to a crash only sends
    // the same zero again.
    QList<qint64> FAntecipadosEnviados;
    void MarcaAntecipadosEnviados();
    void AntecipaRegistros(const std::vector<int>& linhas, size_t inicio);
    qint64 UsaRegistroAntecipado(qint64 codigo, double custo, const QList<TLinhaVariacao>& linhas);
    void DescartaRegistrosAntecipados();
    QStringList FAvisos;
    QTimer* FRelogioAvisos = nullptr;
    void IniciaDiario();
    void MarcaItem(qint64 codigo, TMarcaItem marca, const QString& mensagem = QString());
    void LimpaMarcas();
    void AtualizaPendentes();
    void ComecaQueda();
    void FimDaQueda();
    void Avisa(const QString& mensagem);
    void MostraAvisos();
    void ExportaLancamentos(const TContagemDiario& contagem, const QString& arquivo);

    // Scanning.
    struct TLeituraFeita {
        qint64 Codigo = 0;
        QString Nome;
        double Antes = 0;
        double Depois = 0;
        bool Desfazivel = true; // an item with a grid is counted in its window, not undone here
    };
    std::unique_ptr<TIndiceLeitura> FIndiceLeitura;
    QList<TItemExigente> FExigentes; // left out by the load for a serial number or a lot
    bool FModoInformar = false;
    QStringList FNaoEncontrados;
    QList<TLeituraFeita> FLeituras; // every scan of this count, the last one last
    qsizetype FDesfeitas = 0; // of those, undone from the end
    qint64 FInformando = 0; // the item whose quantity the user types after a scan
    double FAntesInformando = 0;
    QSet<qint64> FContados;
    bool FSoNaoContados = false;
    void MontaLeitura();
    void LimpaLeitura();
    void RecalculaContados();
    void AtualizaProgresso();
    // A label whose text changes at every item saved keeps the size of its widest text: a text of
    // another width would lay the whole window out again, and repaint what moved, while the save
    // waits for the server.
    static void TamanhoDoMaisLargo(QLabel* rotulo, const QString& maisLargo);
    void AvisoLeitura(const QString& texto, bool erro);
    void RegistraLeitura(const TLeituraFeita& leitura);
    void ListaLeitura(const QString& texto); // on top of the last five scans
    // The current item's quantity set and saved (so sent); a failed save leaves the row as it was.
    void GravaQuantidadeLida(double quantidade);
    void TerminaInformar();
    // Makes the item current; a grid search that hides it is taken off. False when it cannot be.
    bool PosicionaItem(qint64 codigo);

    void FormCreate();
    // The load itself; the items it left out for having no variation line are added to semLinhas.
    void CarregaContagemSemAviso(const QString& dataHora, QList<TItemSemLinhas>& semLinhas);
    void CarregaPaginas(const QString& dataHora, TAguardeEscopo& aguarde, QList<TItemSemLinhas>& semLinhas);
    // Every line of the current item, in the detail's order, and their sum as the grids hand it
    // around (shown and read back); a variation search hides lines from view, not from the item.
    QList<TLinhaVariacao> LinhasDoItem() const;
    double SomaDasLinhas() const;
    void CriaTabelas();
    void MontaTela();
    void MontaCabecalho();
    void MontaGrade();
    void MontaRodape();
    void AtualizaTotal();
};

extern TfrmPrincipal* frmPrincipal;
