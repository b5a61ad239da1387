#include "UGerador.h"

#include <QRandomGenerator>
#include <array>
#include <cmath>

namespace {

// Bases that come in sizes and colours, and those that do not.
const std::array<const char*, 20> Vestuario { "CAMISETA BÁSICA ALGODÃO", "CALÇA JEANS", "TÊNIS ESPORTIVO",
    "BERMUDA SARJA", "JAQUETA CORTA-VENTO", "VESTIDO MIDI ESTAMPADO", "SAIA PLISSADA", "CAMISA SOCIAL MANGA LONGA",
    "MOLETOM CANGURU", "MEIA CANO MÉDIO", "BLUSA DE TRICÔ", "POLO PIQUÊ", "REGATA DRY FIT", "SANDÁLIA RASTEIRA",
    "BOTA COURO LEGÍTIMO", "PIJAMA FLANELADO", "CUECA BOXER", "SUTIÃ SEM BOJO", "CHINELO DE DEDO", "BONÉ ABA CURVA" };
const std::array<const char*, 25> Diversos { "AÇÚCAR CRISTAL 1KG", "CAFÉ TORRADO 500G", "FEIJÃO CARIOCA 1KG",
    "ARROZ AGULHINHA 5KG", "ÓLEO DE SOJA 900ML", "MACARRÃO ESPAGUETE 500G", "SABÃO EM PÓ 1KG",
    "DETERGENTE LÍQUIDO 500ML", "ÁGUA MINERAL 1,5L", "LEITE INTEGRAL 1L", "FARINHA DE MANDIOCA 1KG",
    "PÃO DE FORMA INTEGRAL", "BISCOITO MAISENA 400G", "CHOCOLATE AO LEITE 90G", "SUCO DE MARACUJÁ 1L",
    "ESPONJA DUPLA FACE", "PAPEL HIGIÊNICO 12 ROLOS", "CREME DENTAL 90G", "SABONETE GLICERINADO", "MOCHILA ESCOLAR",
    "CINTO DE COURO", "GUARDA-CHUVA AUTOMÁTICO", "CANECA DE CERÂMICA", "TOALHA DE BANHO", "LENÇOL CASAL PERCAL" };
const std::array<const char*, 10> Complementos { "", "PREMIUM", "INFANTIL", "LINHA CONFORTO", "EDIÇÃO ESPECIAL",
    "PROMOÇÃO", "TRADICIONAL", "LINHA VERÃO", "COLEÇÃO INVERNO", "KIT 2 UN" };
const std::array<const char*, 8> Tamanhos { "P", "M", "G", "GG", "XG", "PP", "EG", "EGG" };
struct TCor
{
    int Codigo;
    const char* Nome;
};
// Codes ascend in this order, so that line-then-column order is the order the grid is listed in.
const std::array<TCor, 8> Cores { { { 3, "AZUL" }, { 7, "PRETO" }, { 9, "BRANCO" }, { 12, "VERMELHO" }, { 15, "VERDE" },
    { 21, "CINZA" }, { 28, "BEGE" }, { 33, "ROSA" } } };

// Rounds to two decimals, e.g. 3.14159 becomes 3.14; std::round takes halves away from zero.
double Centavos(double valor)
{
    return std::round(valor * 100.0) / 100.0;
}

// Builds 12 digits from the prefix 789 and the code's last nine digits, zero-padded, then appends
// the check digit. Weights 1 and 3 alternate from the left, and the check digit brings the
// weighted sum up to a multiple of 10. For code 42 the twelve digits are 789000000042, the sum is
// 7+24+9+4+6 = 50, the check digit is 0, and the result is 7890000000420.
QString CodigoDeBarras(qint64 codigo)
{
    const QString doze = QStringLiteral("789") + QString::number(codigo).rightJustified(9, u'0').right(9);
    int soma = 0;
    for (int i = 0; i < 12; ++i)
        soma += doze.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    return doze + QString::number((10 - soma % 10) % 10);
}

// Uses two colours when linhas is even and one when it is odd, so linhas divides exactly into
// sizes. For example, 6 gives sizes P, M and G, each in AZUL and PRETO, while 5 gives five sizes
// in AZUL alone. Sizes past the eighth are named T9, T10 and so on. The line number is the size
// position from 1, and the column is the colour code.
QList<TLinhaCatalogo> Grade(int linhas)
{
    const int cores = linhas % 2 == 0 ? 2 : 1;
    const int tamanhos = linhas / cores;
    QList<TLinhaCatalogo> grade;
    for (int t = 0; t < tamanhos; ++t) {
        const QString tamanho
            = t < int(Tamanhos.size()) ? QString::fromUtf8(Tamanhos[size_t(t)]) : QStringLiteral("T%1").arg(t + 1);
        for (int c = 0; c < cores; ++c)
            grade.append({ t + 1, tamanho, Cores[size_t(c)].Codigo, QString::fromUtf8(Cores[size_t(c)].Nome) });
    }
    return grade;
}

} // namespace

void GeraCatalogo(const TParametrosCatalogo& p, const std::function<void(const TItemCatalogo&)>& cada)
{
    QRandomGenerator sorte(p.Semente);
    const QList<TLinhaCatalogo> grade = Grade(p.Linhas);
    const QList<TLinhaCatalogo> unica { { 0, QStringLiteral("ÚNICA"), 0, QStringLiteral("ÚNICA") } };
    qint64 codigo = 0;
    for (int i = 0; i < p.Itens; ++i) {
        // Codes rise by 1, or with a 15% chance by 2 to 6 (bounded excludes its upper limit),
        // which leaves gaps in the sequence.
        codigo += 1 + (sorte.generateDouble() < 0.15 ? sorte.bounded(1, 6) : 0);
        TItemCatalogo item;
        item.Codigo = codigo;
        item.Grade = sorte.generateDouble() < p.Grade;
        item.Serial = sorte.generateDouble() < p.Serial;
        item.Lote = sorte.generateDouble() < p.Lote;
        // Each flag is an independent draw against its share, e.g. Inativos 0.05 leaves about 95%
        // of items active.
        item.Ativo = sorte.generateDouble() >= p.Inativos;
        const bool semCusto = sorte.generateDouble() < p.SemCusto;
        // Grid items always take a clothing name; other items take one 40% of the time and a
        // general-goods name otherwise.
        const char* base = item.Grade
            ? Vestuario[sorte.bounded(quint32(Vestuario.size()))]
            : (sorte.generateDouble() < 0.4 ? Vestuario[sorte.bounded(quint32(Vestuario.size()))]
                                            : Diversos[sorte.bounded(quint32(Diversos.size()))]);
        const char* complemento = Complementos[sorte.bounded(quint32(Complementos.size()))];
        item.Nome = QString::fromUtf8(base);
        // The first complement is empty, so about one item in ten keeps the bare base name.
        if (*complemento)
            item.Nome += u' ' + QString::fromUtf8(complemento);
        item.Barra = CodigoDeBarras(codigo);
        // The average cost lies between 1.00 and 500.00, the informed cost at 90–120% of it and
        // the sale price at 130–250%. These draws happen even for items left without cost, so the
        // draw sequence does not depend on semCusto.
        const double medio = Centavos(1.0 + sorte.generateDouble() * 499.0);
        const double informado = Centavos(medio * (0.9 + 0.3 * sorte.generateDouble()));
        const double venda = Centavos(medio * (1.3 + 1.2 * sorte.generateDouble()));
        if (!semCusto) {
            item.CustoMedio = medio;
            item.CustoInformado = informado;
            item.PrecoVenda = venda;
        }
        // Every grid item receives a copy of the same grid.
        item.Linhas = item.Grade ? grade : unica;
        cada(item);
    }
}
