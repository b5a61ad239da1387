// Filling the workspace from the server: the connected company and branch, the branch's open count,
// and a count's items page by page.
#include "count/UPrincipal.h"

#include "app/UClassesZelvo.h"
#include "common/ULeituraJson.h"
#include "common/UFuncoes.h"
#include "common/URegional.h"
#include "count/UCorposContagem.h"
#include "data/UMemTable.h"

#include <QLabel>

namespace {

// The server sends a count's items in pages of at most this many; a shorter page is the last.
constexpr int kTamanhoPagina = 1000;

// Company number from the formatted document: the CPF base (14 characters, as 123.456.789-01) or
// the CNPJ root (as 12.345.678/0001-90), dots removed.
void PreencheEmpresa(TFilial& filial, const QString& documento)
{
    filial.Setdocmat(documento);
    if (documento.size() == 14) {
        filial.Setcodemp(StrToInt(documento.left(11).remove(u'.')));
        filial.Settdoemp(2);
    } else {
        filial.Setcodemp(StrToInt(documento.left(10).remove(u'.')));
        filial.Settdoemp(1);
    }
}

} // namespace

void TfrmPrincipal::CarregaDadosEmpresa()
{
    // Both answers are read before anything is shown: a failure leaves the header and the branch
    // record as they were, not half of one branch and half of another.
    const QString contexto = QStringLiteral("dados da empresa");
    const QJsonObject empresa
        = LeObjetoJson(MetodoGETTratado(QStringLiteral("empresa/configuracoes"), Filial->token()).toUtf8(), contexto);
    const QString razaoSocial = ExigeTexto(empresa, QStringLiteral("razaosocial"), contexto).trimmed();

    const QJsonObject filial = LeObjetoJson(
        MetodoGETTratado(QStringLiteral("empresa/configuracoes/filialconectada"), Filial->token()).toUtf8(), contexto);
    const QString documento = ExigeTexto(filial, QStringLiteral("cnpj"), contexto);
    const qint64 numeroFilial = ExigeInteiro(filial, QStringLiteral("filial"), contexto);
    const QString nomeExibicao = ExigeTextoOuNulo(filial, QStringLiteral("nomeexibicao"), contexto);
    PreencheEmpresa(*Filial, documento);
    Filial->Setfilial(qint32(numeroFilial));
    Label6->setText(razaoSocial);
    if (!nomeExibicao.isEmpty() && nomeExibicao != u"null")
        Label6->setText(Label6->text() + QStringLiteral(" - ") + nomeExibicao);
    Label7->setText(QStringLiteral("CNPJ: ") + documento);
    Label8->setText(QStringLiteral("Usuário: ") + Filial->login());
}

QString TfrmPrincipal::getContagemAberta()
{
    const QString contexto = QStringLiteral("contagem aberta");
    const QJsonArray contagens = LeArrayJson(
        MetodoGETTratado(QStringLiteral("produtos/listacontagemestoque?somentecontagemaberta=true"), Filial->token()).toUtf8(),
        contexto);
    QString resultado;
    for (const QJsonValue& v : contagens) {
        const QString texto = ExigeTexto(ExigeObjeto(v, contexto), QStringLiteral("datahoracontagem"), contexto);
        SetDataHoraAbertura(LeDataHoraTexto(texto));
        resultado = texto;
    }
    return resultado;
}

void TfrmPrincipal::CarregaContagem(const QString& dataHora)
{
    SetAtualizaItensServidor(false);
    TAguardeEscopo aguarde(QStringLiteral("Aguarde..."));
    cdsItens->EmptyDataSet();
    cdsVariacao->EmptyDataSet();
    IniciaModoCarga();
    try {
        CarregaPaginas(dataHora, aguarde);
    } catch (...) {
        // A count loaded in part can be neither counted nor closed: the workspace goes back to
        // showing no count, in its normal mode, and the error reaches the user.
        cdsItens->EmptyDataSet();
        cdsVariacao->EmptyDataSet();
        TerminaModoCarga();
        SetStatus(stNone);
        SetAtualizaItensServidor(false);
        throw;
    }
    TerminaModoCarga();
    DisplayQtdeRegistros();
    SetStatus(stAberta);
    SetAtualizaItensServidor(true);
    lblContagem->setText(dataHora.left(10));
}

void TfrmPrincipal::IniciaModoCarga()
{
    SetPermiteInserirProdutos(true);
    cdsItens->DisableControls();
    cdsVariacao->DisableControls();
    cdsItens->FieldByName(QStringLiteral("codigo"))->SetReadOnly(false);
    cdsItens->FieldByName(QStringLiteral("nome"))->SetReadOnly(false);
    SetSentidoAlteracaoQtde(saVarToItem);
    // A search left in force would hide new rows as they are stored, and the load edits the row it
    // has just stored: the grid's filter goes off now rather than at the end.
    cdsItens->SetFiltered(false);
}

void TfrmPrincipal::TerminaModoCarga()
{
    SetSentidoAlteracaoQtde(saItemToVar);
    SetPermiteInserirProdutos(false);
    cdsItens->FieldByName(QStringLiteral("codigo"))->SetReadOnly(true);
    cdsItens->FieldByName(QStringLiteral("nome"))->SetReadOnly(true);
    // The count starts at its first item, with that item's editing state.
    if (cdsItens->RecordCount() > 0)
        cdsItens->First();
    cdsItens->EnableControls();
    cdsVariacao->EnableControls();
}

void TfrmPrincipal::CarregaPaginas(const QString& dataHora, TAguardeEscopo& aguarde)
{
    TMemField* codigo = cdsItens->FieldByName(QStringLiteral("codigo"));
    TMemField* nome = cdsItens->FieldByName(QStringLiteral("nome"));
    TMemField* custo = cdsItens->FieldByName(QStringLiteral("custounitario"));
    TMemField* grade = cdsItens->FieldByName(QStringLiteral("obrigagrade"));
    TMemField* barras = cdsItens->FieldByName(QStringLiteral("barras"));
    TMemField* serial = cdsItens->FieldByName(QStringLiteral("obrigaserial"));
    TMemField* lote = cdsItens->FieldByName(QStringLiteral("obrigalote"));
    TMemField* quantidade = cdsItens->FieldByName(QStringLiteral("quantidade"));
    TMemField* codite = cdsVariacao->FieldByName(QStringLiteral("codite"));
    TMemField* varlin = cdsVariacao->FieldByName(QStringLiteral("varlin"));
    TMemField* deslinha = cdsVariacao->FieldByName(QStringLiteral("deslinha"));
    TMemField* varcol = cdsVariacao->FieldByName(QStringLiteral("varcol"));
    TMemField* descoluna = cdsVariacao->FieldByName(QStringLiteral("descoluna"));
    TMemField* qtdeLinha = cdsVariacao->FieldByName(QStringLiteral("quantidade"));
    const QString contexto = QStringLiteral("itens da contagem");

    qint64 posicao = 0;
    for (;;) {
        const QString progresso = posicao == 0 ? QStringLiteral("Iniciando... ") : QString::number(posicao);
        aguarde.Texto(QStringLiteral("Aguarde... Carregando itens ") + progresso);
        const QString resposta = MetodoGETTratado(QStringLiteral("produtos/retornacontagempordata?datacontagem=")
                + DataHoraConsulta(dataHora) + QStringLiteral("&registroinicial=") + QString::number(posicao),
            Filial->token());
        aguarde.Texto(QStringLiteral("Salvando registros ") + progresso);
        const QJsonArray itens = ExigeArray(LeObjetoJson(resposta.toUtf8(), contexto), QStringLiteral("itens"), contexto);
        for (const QJsonValue& valor : itens) {
            const QJsonObject item = ExigeObjeto(valor, contexto);
            const bool obrigaSerial = ExigeLogico(item, QStringLiteral("obrigaserial"), contexto);
            if (obrigaSerial)
                continue;
            const bool obrigaLote = ExigeLogico(item, QStringLiteral("obrigalote"), contexto);
            if (obrigaLote)
                continue;
            const qint64 cod = ExigeInteiro(item, QStringLiteral("codigo"), contexto);
            cdsItens->Append();
            codigo->SetAsInteger(cod);
            nome->SetAsString(ExigeTexto(item, QStringLiteral("nomeitem"), contexto));
            custo->SetAsFloat(NumeroOuZero(item, QStringLiteral("custounitario"), contexto));
            grade->SetAsBoolean(ExigeLogico(item, QStringLiteral("obrigagrade"), contexto));
            barras->SetAsString(ExigeTexto(item, QStringLiteral("barraprincipal"), contexto));
            serial->SetAsBoolean(obrigaSerial);
            lote->SetAsBoolean(obrigaLote);
            cdsItens->Post();
            double soma = 0;
            for (const QJsonValue& l : ExigeArray(item, QStringLiteral("variacao"), contexto)) {
                const QJsonObject linha = ExigeObjeto(l, contexto);
                const double q = ExigeNumero(linha, QStringLiteral("quantidade"), contexto);
                cdsVariacao->Append();
                codite->SetAsInteger(cod);
                varlin->SetAsInteger(ExigeInteiro(linha, QStringLiteral("variacaolinha"), contexto));
                deslinha->SetAsString(ExigeTexto(linha, QStringLiteral("desvarlinha"), contexto));
                varcol->SetAsInteger(ExigeInteiro(linha, QStringLiteral("variacaocoluna"), contexto));
                descoluna->SetAsString(ExigeTexto(linha, QStringLiteral("desvarcoluna"), contexto));
                qtdeLinha->SetAsFloat(q);
                cdsVariacao->Post();
                soma += q;
            }
            cdsItens->Edit();
            quantidade->SetAsFloat(soma);
            cdsItens->Post();
        }
        if (itens.size() < kTamanhoPagina)
            break;
        posicao += itens.size();
    }
}
