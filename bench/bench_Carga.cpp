// Loading the count into the workspace (the program's own load, wait window and all, offscreen)
// against the floor: the same page requests fetched and parsed with Qt's JSON reader into nothing.
// Also the resident memory the loaded count takes, against the size of the JSON it came from.

#include "support/UBancada.h"

#include "count/UPrincipal.h"
#include "data/UMemTable.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

int main(int argc, char* argv[])
{
    TAmbienteBancada ambiente;
    QApplication app(argc, argv);
    const TParametros p = TParametros::Le(argc, argv);
    TServidorBancada servidor(p);
    TProgramaBancada programa;
    frmPrincipal->show();
    TClienteNu cliente(servidor.Servidor());
    const QString token = servidor.Token();

    qint64 bytesJson = 0;
    const auto piso = [&] {
        bytesJson = 0;
        for (qint64 posicao = 0;;) {
            const QByteArray pagina = cliente.Requisita("GET", CaminhoPagina(posicao), token);
            bytesJson += pagina.size();
            const qsizetype n = QJsonDocument::fromJson(pagina).object().value(QStringLiteral("itens")).toArray().size();
            if (n < 1000)
                break;
            posicao += n;
        }
    };
    const auto carrega = [&] { frmPrincipal->CarregaContagem(programa.Aberta()); };

    // Both sides start warm: the server has read its pages once and the connections are open.
    piso();
    carrega();
    frmPrincipal->cdsItens->EmptyDataSet();
    frmPrincipal->cdsVariacao->EmptyDataSet();

    TAmostras tempoPrograma, tempoPiso;
    const qint64 antes = MemoriaResidenteAposLiberar();
    tempoPrograma.Adiciona(MedeMs(carrega));
    const qint64 depois = MemoriaResidenteAposLiberar();
    const int itens = frmPrincipal->cdsItens->RecordCount();
    tempoPiso.Adiciona(MedeMs(piso));
    for (int r = 1; r < p.Rodadas; ++r) {
        tempoPiso.Adiciona(MedeMs(piso));
        tempoPrograma.Adiciona(MedeMs(carrega));
    }

    TRelatorio relatorio(QStringLiteral("Loading a count of %1 items (%2 kept, those needing a serial or lot left out; median of %3 rounds)")
                             .arg(p.Itens)
                             .arg(itens)
                             .arg(p.Rodadas));
    relatorio.Razao(QStringLiteral("load into the workspace"), tempoPrograma.Mediana(), tempoPiso.Mediana(), QStringLiteral("ms"),
        p.LatenciaMs > 0 ? 1.1 : 1.3);
    const double mb = 1024.0 * 1024.0;
    relatorio.Razao(QStringLiteral("resident memory taken by the loaded count (vs JSON)"), double(depois - antes) / mb,
        double(bytesJson) / mb, QStringLiteral("MB"), 3.0);
    relatorio.Nota(QStringLiteral("Resident size of the whole process after loading: %1 MB (before: %2 MB); JSON of all pages: %3 MB.")
                       .arg(double(depois) / mb, 0, 'f', 1)
                       .arg(double(antes) / mb, 0, 'f', 1)
                       .arg(double(bytesJson) / mb, 0, 'f', 1));
    relatorio.Imprime();
    return 0;
}
