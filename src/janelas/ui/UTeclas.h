#pragma once
// The program's keyboard: every command button of the workspace and of the windows it opens has an
// Alt+letter key, and its hint names it ("Nova contagem (Alt+N)"). The keys live in this one table:
// each window installs its keys and hints from it (InstalaTeclas, at the end of its constructor),
// and the user's guide prints them from it.
//
// F1 to F5 belong to the commands of kAtalhos (help, the scan field, the search, the scan mode, the
// view switch) and are never used by a button. A key is unique within its window, and only its
// window hears it, while that window is the active one; a button's key acts only while the button
// is shown and enabled, so the key of a hidden panel ("Encerra" with no count open) does nothing.
// The wait window's "Cancelar" has no key on purpose: only a click gives up a request.

#include <QKeyCombination>
#include <QString>

class QObject;
class QWidget;

// A window by the object name the program gives it, its name in the guide, and the guide's page F1
// opens in it.
struct TJanelaTeclas {
    const char* Objeto;
    const char* Nome;
    const char* Pagina;
};

// One command: its window, the object (a button, or a menu entry) that runs it, the command as the
// guide names it, its key, and its hint before the key is added.
struct TTeclaComando {
    const char* Janela;
    const char* Objeto;
    const char* Comando;
    QKeyCombination Tecla;
    const char* Dica;
};

inline constexpr TJanelaTeclas kJanelasTeclas[] = {
    {"frmPrincipal", "Contagem (janela principal)", "05-contar-digitando.md"},
    {"frmNovaContagem", "Nova contagem de estoque", "04-abrir-contagem.md"},
    {"frmListaContagens", "Lista de contagens", "14-lista-de-contagens.md"},
    {"frmVariacoes", "Variações", "07-tamanhos-e-cores.md"},
    {"FrmTrocarFilial", "Trocar de Filial", "03-empresa-e-filial.md"},
    {"FrmLogin", "Entrada (usuário e senha)", "02-entrada.md"},
    {"FrmPergunta", "Pergunta", "15-mensagens.md"},
    {"FrmMensagem", "Mensagem", "15-mensagens.md"},
};

// Keys that are not a button's: each command's window ("*" for every window above), the command as
// the guide names it, its key, and the object name of the shortcut that binds it when a shortcut
// does (null when the window's own key handling does, by the constant named here).
struct TAtalho {
    const char* Janela;
    const char* Comando;
    QKeyCombination Tecla;
    const char* Atalho;
};

inline constexpr QKeyCombination kTeclaAjuda = Qt::Key_F1;
inline constexpr QKeyCombination kTeclaLeitura = Qt::Key_F2;
inline constexpr QKeyCombination kTeclaPesquisa = Qt::Key_F3;
inline constexpr QKeyCombination kTeclaModoLeitura = Qt::Key_F4;
inline constexpr QKeyCombination kTeclaVisao = Qt::Key_F5;
inline constexpr QKeyCombination kTeclaDesfazLeitura = Qt::CTRL | Qt::Key_Z;
inline constexpr QKeyCombination kTeclaVariacoes = Qt::CTRL | Qt::Key_Return;

inline constexpr TAtalho kAtalhos[] = {
    {"*", "Abre este guia na página da janela", kTeclaAjuda, "atalhoAjuda"},
    {"frmPrincipal", "Vai para o campo \"Leitura\" (com uma contagem aberta)", kTeclaLeitura, "atalhoLeitura"},
    {"frmPrincipal", "Pesquisa na coluna da célula atual", kTeclaPesquisa, nullptr},
    {"frmPrincipal", "Troca o modo de leitura: \"Somar\" ou \"Informar quantidade\"", kTeclaModoLeitura, "atalhoModoLeitura"},
    {"frmPrincipal", "Desfaz a última leitura", kTeclaDesfazLeitura, "atalhoDesfazLeitura"},
    {"frmPrincipal", "Abre as variações do item com grade (na coluna Quantidade)", kTeclaVariacoes, nullptr},
    {"frmVariacoes", "Mostra as variações em tabela ou em lista", kTeclaVisao, nullptr},
    {"frmVariacoes", "Pesquisa nas linhas (na lista)", kTeclaPesquisa, nullptr},
    {"frmVariacoes", "Salva e fecha a janela", Qt::Key_Escape, nullptr},
};

inline constexpr TTeclaComando kTeclas[] = {
    {"frmPrincipal", "PNGNovaContagem", "Nova", Qt::ALT | Qt::Key_N, "Nova contagem"},
    {"frmPrincipal", "PNGLista", "Lista", Qt::ALT | Qt::Key_L, "Lista contagens"},
    {"frmPrincipal", "pngEncerra", "Encerra", Qt::ALT | Qt::Key_E, "Finaliza / Encerra a contagem"},
    {"frmPrincipal", "pngExportaCSV", "Exporta CSV", Qt::ALT | Qt::Key_X, "Exporta CSV"},
    {"frmPrincipal", "PNGButton3", "Importa CSV", Qt::ALT | Qt::Key_I, "Importa CSV"},
    {"frmPrincipal", "PNGButton2", "…", Qt::ALT | Qt::Key_O, "Outros comandos"},
    {"frmPrincipal", "PNGButton4", "Trocar de Filial", Qt::ALT | Qt::Key_T, "Trocar de Filial"},
    {"frmPrincipal", "PNGButton1", "Minimizar", Qt::ALT | Qt::Key_M, "Minimizar"},
    {"frmPrincipal", "PNGButton8", "Fechar", Qt::ALT | Qt::Key_F, "Fechar o programa"},
    {"frmPrincipal", "cbSoNaoContados", "Só não contados", Qt::ALT | Qt::Key_S, "Mostra só os itens ainda não contados"},
    {"frmPrincipal", "btnNaoEncontrados", "Não encontrados", Qt::ALT | Qt::Key_U,
        "Códigos lidos que não são de nenhum item da contagem"},
    {"frmNovaContagem", "PNGIniciar", "Iniciar", Qt::ALT | Qt::Key_I, "Iniciar a contagem"},
    {"frmNovaContagem", "PNGButton2", "Fechar", Qt::ALT | Qt::Key_F, "Fechar"},
    {"frmListaContagens", "Excluircontagem1", "Excluir contagem", Qt::ALT | Qt::Key_E,
        "Excluir a contagem selecionada"},
    {"frmListaContagens", "PNGSalvar", "Ok", Qt::ALT | Qt::Key_O, "Confirmar"},
    {"frmListaContagens", "PNGButton2", "Fechar", Qt::ALT | Qt::Key_F, "Fechar"},
    {"frmVariacoes", "PNGSalvar", "Salvar", Qt::ALT | Qt::Key_S, "Confirmar"},
    {"FrmTrocarFilial", "PNGButton5", "Conectar", Qt::ALT | Qt::Key_C, "Conectar à filial escolhida"},
    {"FrmTrocarFilial", "PNGButton2", "Fechar", Qt::ALT | Qt::Key_F, "Fechar"},
    {"FrmLogin", "PNGButton1", "Conectar", Qt::ALT | Qt::Key_C, "Conectar"},
    {"FrmLogin", "PNGButton3", "Fechar", Qt::ALT | Qt::Key_F, "Fechar o programa"},
    {"FrmPergunta", "BtnSim", "Sim", Qt::ALT | Qt::Key_S, "Sim"},
    {"FrmPergunta", "BtnNao", "Não", Qt::ALT | Qt::Key_N, "Não"},
    {"FrmPergunta", "PNGButton2", "Fechar", Qt::ALT | Qt::Key_F, "Fechar (o mesmo que Não)"},
    {"FrmMensagem", "BtnOk", "Ok", Qt::ALT | Qt::Key_O, "Confirmar"},
    {"FrmMensagem", "BtnFechar", "Fechar", Qt::ALT | Qt::Key_F, "Fechar"},
};

// The key as the hints and the guide write it: "Alt+N".
QString TextoDaTecla(QKeyCombination tecla);
// The hint as the command shows it: "Nova contagem (Alt+N)".
QString DicaComTecla(const TTeclaComando& comando);
// The guide's name of a window, by its object name; the object name itself for one not listed.
QString NomeDaJanela(const char* janela);
// The object of the command in its window: a button of that window (not of a window inside it), or
// a menu entry; null when there is none.
QObject* ObjetoDoComando(QWidget* janela, const TTeclaComando& comando);
// Gives the commands of janela, found by its object name in the table, their keys and hints, and F1
// for its page of the guide. A menu entry's key works while the window is active, without its menu
// open.
void InstalaTeclas(QWidget* janela);
// The guide's page of a window by its object name; the index for one not listed.
QString PaginaDaJanela(const QString& janela);
// The guide's page of keys, as Markdown: every window's keys, from these tables.
QString PaginaDeTeclas();
