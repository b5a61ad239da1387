#pragma once
// The server's answers about the connected company and its counts, read apart from the windows that
// show them: the windows call these, and so can a test or a fuzz target without any window. Every
// reader raises EZelvo naming what is wrong with a malformed answer.

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

class TFilial;
class TMemTable;

// "empresa/configuracoes": the company's name, without surrounding blanks.
QString LeRazaoSocial(const QByteArray& resposta);

// "empresa/configuracoes/filialconectada".
struct TFilialConectada {
    QString Documento; // formatted CNPJ, or CPF for a company of kind 2
    qint32 Filial = 0; // a number beyond 32 bits is refused, not cut to another branch
    QString NomeExibicao; // "null" when the server sent null
};
TFilialConectada LeFilialConectada(const QByteArray& resposta);
// Company number and kind from the formatted document: the CPF base (14 characters, as
// 123.456.789-01) or the CNPJ root (as 12.345.678/0001-90), dots removed.
void PreencheEmpresa(TFilial& filial, const QString& documento);

// "produtos/listacontagemestoque?somentecontagemaberta=true": the date-time text of the last count
// listed, empty when none is; abertura receives each count's date-time as it is read.
QString LeContagemAberta(const QByteArray& resposta, const std::function<void(const QDateTime&)>& abertura);

// "produtos/listacontagemestoque": one row (data, aberta, valor) appended to tabela per count. Each
// element is read whole before its row is added; a bad one stops the reading there.
void GravaContagensListadas(const QJsonArray& contagens, TMemTable& tabela);

// The count's items come in pages of at most this many; a shorter page is the last.
constexpr int kTamanhoPaginaItens = 1000;
// An item the load left out because it came with no variation line: its quantity travels only in
// its lines, so it could never be saved nor sent.
struct TItemSemLinhas {
    qint64 Codigo = 0;
    QString Nome;
};

// An item the load left out because it needs a serial number or a lot: a scan of its code says why.
struct TItemExigente {
    qint64 Codigo = 0;
    QString Barras;
    QString Nome;
    bool Serial = false; // else a lot
};

// One page of "produtos/retornacontagempordata" appended to the item table and its variation lines
// to the variation table, the item holding the sum of its lines; items that need a serial number or
// a lot are left out, and so are items without any line (added to semLinhas when given). The
// tables' own events run as for any row stored. Returns how many items the page held, those left
// out included.
qsizetype GravaPaginaItens(const QByteArray& resposta, TMemTable& itens, TMemTable& variacao,
    QList<TItemSemLinhas>* semLinhas = nullptr);
// The same in two steps: the page's items read from the answer, then stored.
QJsonArray LePaginaItens(const QByteArray& resposta);
// Items left out for a serial number or a lot are added to exigentes when given.
void GravaItensPagina(const QJsonArray& pagina, TMemTable& itens, TMemTable& variacao,
    QList<TItemSemLinhas>* semLinhas = nullptr, QList<TItemExigente>* exigentes = nullptr);
// The message that names the items a load left out for having no line; empty when there are none.
QString MensagemItensSemLinhas(const QList<TItemSemLinhas>& itens);

// The existence check of a new count: whether the answer names a count at that date and time (the
// server answers null for none).
bool LeContagemExistente(const QByteArray& resposta);
// The opening of a new count: an empty answer is an object without members.
QJsonObject LeRespostaAbertura(const QString& resposta);
// The date-time of the count the opening answer names.
QDateTime DataHoraDaAbertura(const QJsonObject& abertura);
