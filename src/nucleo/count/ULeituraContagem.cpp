/*
 * Turns the server's JSON answers for a count into values and rows of the program's in-memory
 * tables: the company and branch, the open count, the list of counts, and the pages of items with
 * their variation lines. Each reader goes through the Exige* helpers with one of the context
 * strings below. Items that demand a serial number or a lot, and items without variation lines,
 * are left out of the tables and only reported to the caller's optional lists.
 * MensagemItensSemLinhas turns the second list into the text for the user.
 */
#include "count/ULeituraContagem.h"

#include "app/UClassesZelvo.h"
#include "common/ULeituraJson.h"
#include "common/URegional.h"
#include "data/UMemTable.h"

namespace {
// Context names passed with each read, one for each kind of answer.
const QString CtxEmpresa = QStringLiteral("dados da empresa");
const QString CtxAberta = QStringLiteral("contagem aberta");
const QString CtxLista = QStringLiteral("lista de contagens");
const QString CtxItens = QStringLiteral("itens da contagem");
const QString CtxExistente = QStringLiteral("contagem existente");
const QString CtxAbertura = QStringLiteral("abertura da contagem");
} // namespace

QString LeRazaoSocial(const QByteArray& resposta)
{
    return ExigeTexto(LeObjetoJson(resposta, CtxEmpresa), QStringLiteral("razaosocial"), CtxEmpresa).trimmed();
}

TFilialConectada LeFilialConectada(const QByteArray& resposta)
{
    const QJsonObject filial = LeObjetoJson(resposta, CtxEmpresa);
    TFilialConectada lida;
    lida.Documento = ExigeTexto(filial, QStringLiteral("cnpj"), CtxEmpresa);
    lida.Filial = ExigeInteiro32(filial, QStringLiteral("filial"), CtxEmpresa);
    // The display name may come as null, unlike the document and the branch number.
    lida.NomeExibicao = ExigeTextoOuNulo(filial, QStringLiteral("nomeexibicao"), CtxEmpresa);
    return lida;
}

void PreencheEmpresa(TFilial& filial, const QString& documento)
{
    filial.Setdocmat(documento);
    // A 14-character document takes its first 11 characters, dots removed, and type 2; any other
    // takes its first 10 characters and type 1, so "12.345.678/0001-90" gives 12345678.
    if (documento.size() == 14) {
        filial.Setcodemp(StrToInt(documento.left(11).remove(u'.')));
        filial.Settdoemp(2);
    } else {
        filial.Setcodemp(StrToInt(documento.left(10).remove(u'.')));
        filial.Settdoemp(1);
    }
}

QString LeContagemAberta(const QByteArray& resposta, const std::function<void(const QDateTime&)>& abertura)
{
    QString resultado;
    // Every element calls abertura with its date-time and the text of the last one is returned; an
    // empty array returns an empty string without calling abertura.
    for (const QJsonValue& v : LeArrayJson(resposta, CtxAberta)) {
        const QString texto = ExigeTexto(ExigeObjeto(v, CtxAberta), QStringLiteral("datahoracontagem"), CtxAberta);
        abertura(LeDataHoraTexto(texto));
        resultado = texto;
    }
    return resultado;
}

void GravaContagensListadas(const QJsonArray& contagens, TMemTable& tabela)
{
    TMemField* data = tabela.FieldByName(QStringLiteral("data"));
    TMemField* aberta = tabela.FieldByName(QStringLiteral("aberta"));
    TMemField* valor = tabela.FieldByName(QStringLiteral("valor"));
    for (const QJsonValue& v : contagens) {
        // All fields of an element are read before Append, so a bad element throws before adding a
        // row, while rows of earlier elements stay.
        const QJsonObject contagem = ExigeObjeto(v, CtxLista);
        const QDateTime dataHora = LeDataHoraTexto(ExigeTexto(contagem, QStringLiteral("datahoracontagem"), CtxLista));
        const bool abertaServidor = ExigeLogico(contagem, QStringLiteral("contagemaberta"), CtxLista);
        const double custoTotal = ExigeNumero(contagem, QStringLiteral("custototal"), CtxLista);
        tabela.Append();
        data->SetAsDateTime(dataHora);
        aberta->SetAsBoolean(abertaServidor);
        valor->SetAsFloat(custoTotal);
        tabela.Post();
    }
}

QJsonArray LePaginaItens(const QByteArray& resposta)
{
    return ExigeArray(LeObjetoJson(resposta, CtxItens), QStringLiteral("itens"), CtxItens);
}

qsizetype GravaPaginaItens(const QByteArray& resposta, TMemTable& itens, TMemTable& variacao, QList<TItemSemLinhas>* semLinhas)
{
    const QJsonArray pagina = LePaginaItens(resposta);
    GravaItensPagina(pagina, itens, variacao, semLinhas);
    // The page size counts every element, skipped items included, so it reflects what the server
    // sent rather than the rows written; no list of items left out is collected here.
    return pagina.size();
}

void GravaItensPagina(const QJsonArray& pagina, TMemTable& itens, TMemTable& variacao, QList<TItemSemLinhas>* semLinhas,
    QList<TItemExigente>* exigentes)
{
    TMemField* codigo = itens.FieldByName(QStringLiteral("codigo"));
    TMemField* nome = itens.FieldByName(QStringLiteral("nome"));
    TMemField* custo = itens.FieldByName(QStringLiteral("custounitario"));
    TMemField* grade = itens.FieldByName(QStringLiteral("obrigagrade"));
    TMemField* barras = itens.FieldByName(QStringLiteral("barras"));
    TMemField* serial = itens.FieldByName(QStringLiteral("obrigaserial"));
    TMemField* lote = itens.FieldByName(QStringLiteral("obrigalote"));
    TMemField* quantidade = itens.FieldByName(QStringLiteral("quantidade"));
    TMemField* codite = variacao.FieldByName(QStringLiteral("codite"));
    TMemField* varlin = variacao.FieldByName(QStringLiteral("varlin"));
    TMemField* deslinha = variacao.FieldByName(QStringLiteral("deslinha"));
    TMemField* varcol = variacao.FieldByName(QStringLiteral("varcol"));
    TMemField* descoluna = variacao.FieldByName(QStringLiteral("descoluna"));
    TMemField* qtdeLinha = variacao.FieldByName(QStringLiteral("quantidade"));

    for (const QJsonValue& valor : pagina) {
        const QJsonObject item = ExigeObjeto(valor, CtxItens);
        const bool obrigaSerial = ExigeLogico(item, QStringLiteral("obrigaserial"), CtxItens);
        // The lot flag is only read for items that do not demand a serial number, so those items
        // may lack it.
        const bool obrigaLote = !obrigaSerial && ExigeLogico(item, QStringLiteral("obrigalote"), CtxItens);
        if (obrigaSerial || obrigaLote) {
            // Kept loosely: what such an item lacks never stopped a load.
            if (exigentes)
                exigentes->append({ item.value(QStringLiteral("codigo")).toInteger(),
                    item.value(QStringLiteral("barraprincipal")).toString(),
                    item.value(QStringLiteral("nomeitem")).toString().trimmed(), obrigaSerial });
            continue;
        }
        const qint64 cod = ExigeInteiro(item, QStringLiteral("codigo"), CtxItens);
        const QString nomeItem = ExigeTexto(item, QStringLiteral("nomeitem"), CtxItens);
        const double custoItem = NumeroOuZero(item, QStringLiteral("custounitario"), CtxItens);
        const bool comGrade = ExigeLogico(item, QStringLiteral("obrigagrade"), CtxItens);
        const QString barrasItem = ExigeTexto(item, QStringLiteral("barraprincipal"), CtxItens);
        const QJsonArray linhas = ExigeArray(item, QStringLiteral("variacao"), CtxItens);
        // An item with no lines gets no row at all, so it cannot be counted.
        if (linhas.isEmpty()) {
            if (semLinhas)
                semLinhas->append({cod, nomeItem.trimmed()});
            continue;
        }
        // The item row is posted before its lines, then edited once their sum is known: lines of 3
        // and 4.5 give quantidade 7.5.
        itens.Append();
        codigo->SetAsInteger(cod);
        nome->SetAsString(nomeItem);
        custo->SetAsFloat(custoItem);
        grade->SetAsBoolean(comGrade);
        barras->SetAsString(barrasItem);
        // Both flags are always false here, since items demanding either were skipped above.
        serial->SetAsBoolean(obrigaSerial);
        lote->SetAsBoolean(obrigaLote);
        itens.Post();
        double soma = 0;
        for (const QJsonValue& l : linhas) {
            const QJsonObject linha = ExigeObjeto(l, CtxItens);
            // The line's quantity is read before Append and added to the item's sum.
            const double q = ExigeNumero(linha, QStringLiteral("quantidade"), CtxItens);
            variacao.Append();
            codite->SetAsInteger(cod);
            varlin->SetAsInteger(ExigeInteiro(linha, QStringLiteral("variacaolinha"), CtxItens));
            deslinha->SetAsString(ExigeTexto(linha, QStringLiteral("desvarlinha"), CtxItens));
            varcol->SetAsInteger(ExigeInteiro(linha, QStringLiteral("variacaocoluna"), CtxItens));
            descoluna->SetAsString(ExigeTexto(linha, QStringLiteral("desvarcoluna"), CtxItens));
            qtdeLinha->SetAsFloat(q);
            variacao.Post();
            soma += q;
        }
        itens.Edit();
        quantidade->SetAsFloat(soma);
        itens.Post();
    }
}

QString MensagemItensSemLinhas(const QList<TItemSemLinhas>& itens)
{
    // With no items, the result is an empty string.
    if (itens.isEmpty())
        return QString();
    const auto nomeia = [](const TItemSemLinhas& i) -> QString { return QString::number(i.Codigo) + QStringLiteral(" - ") + i.Nome; };
    if (itens.size() == 1)
        return QStringLiteral("O item ") + nomeia(itens.first())
            + QStringLiteral(" veio do servidor sem nenhuma linha de variação e ficou fora da contagem.");
    // With more than one item, the text gives the count, then the first five items named one per
    // CR LF line; 8 items name five and end with "e mais 3.".
    constexpr qsizetype kNomeados = 5;
    QString texto = QString::number(itens.size())
        + QStringLiteral(" itens vieram do servidor sem nenhuma linha de variação e ficaram fora da contagem:");
    for (qsizetype i = 0; i < qMin(itens.size(), kNomeados); ++i)
        texto += QStringLiteral("\r\n") + nomeia(itens[i]);
    if (itens.size() > kNomeados)
        texto += QStringLiteral("\r\ne mais ") + QString::number(itens.size() - kNomeados) + QStringLiteral(".");
    return texto;
}

bool LeContagemExistente(const QByteArray& resposta)
{
    const QJsonObject contagem = LeObjetoJson(resposta, CtxExistente);
    // A null datahoracontagem means no count; otherwise the field is read as text, and an empty
    // text also means none.
    if (contagem.value(QStringLiteral("datahoracontagem")).isNull())
        return false;
    return !ExigeTexto(contagem, QStringLiteral("datahoracontagem"), CtxExistente).isEmpty();
}

QJsonObject LeRespostaAbertura(const QString& resposta)
{
    // A blank answer gives an empty object instead of being parsed.
    return resposta.trimmed().isEmpty() ? QJsonObject() : LeObjetoJson(resposta.toUtf8(), CtxAbertura);
}

QDateTime DataHoraDaAbertura(const QJsonObject& abertura)
{
    return LeDataHoraTexto(ExigeTexto(abertura, QStringLiteral("datahoracontagem"), CtxAbertura));
}
