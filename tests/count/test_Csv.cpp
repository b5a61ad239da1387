// locales: pt_BR.UTF-8 en_US.UTF-8
// labels: gui servidor
// The item list to a ";"-separated file and counted quantities back from one: the splitting of a
// line, the file's code page and line ends, the bytes written, the import's report, its failures,
// and the round trip under the computer's own settings.
#include "app/UAplicacao.h"
#include "app/UClassesZelvo.h"
#include "common/UDialogos.h"
#include "common/UErros.h"
#include "common/URegional.h"
#include "count/UCsv.h"
#include "count/UPrincipal.h"
#include "data/UMemTable.h"
#include "server/UFuncoesHTTP.h"
#include "support/TestAmbiente.h"
#include "support/TestServidor.h"
#include "ui/UAguarde.h"
#include "ui/UMemTableModel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Sets the application's regional format from the pt_BR locale, so numbers use a comma for
// decimals and a point for thousands; tests that compare such text call it first, and init and
// cleanup put the computer's own settings back.
void Brasil()
{
    DefineFormatoRegional(TFormatoRegional::DoLocale(QLocale(QStringLiteral("pt_BR"))));
}

// Encodes the text with the given Qt encoding and writes no byte order mark, so each test row
// prepends the mark bytes itself and the file carries exactly one.
QByteArray Codifica(const QString& texto, QStringConverter::Encoding codificacao)
{
    QStringEncoder codificador(codificacao);
    return codificador.encode(texto);
}

// Builds windows-1252 bytes from readable text, so expected files and reports can be written as
// ordinary strings; use it only for text the code page holds.
QByteArray Cp1252(const QString& texto)
{
    QStringEncoder codificador("windows-1252");
    return codificador.encode(texto);
}

// Truncates any earlier file and writes exactly these bytes; a failed check here returns from this
// helper only, so the test is marked failed but the caller goes on.
void Grava(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Reads the whole file back; a file that cannot be opened gives the marker "<missing>", so a
// comparison can also show that no report was written.
QByteArray Le(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The text of the step the wait window on screen reports; empty when none is shown.
QString TextoAguarde()
{
    // Hidden wait windows are skipped, so a window that was created and then closed counts as none
    // being shown.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* aguarde = qobject_cast<TFrmAguarde*>(w);
        if (aguarde && aguarde->isVisible())
            return aguarde->Texto();
    }
    return {};
}

} // namespace

// Each slot runs on freshly created windows and a new temporary folder, because init builds them
// and cleanup tears them down around every test function and data row.
class TestCsv : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void extraiLinha_data();
    void extraiLinha();
    void leArquivo_data();
    void leArquivo();
    void codificaAnsi_data();
    void codificaAnsi();
    void linhaExportada_data();
    void linhaExportada();
    void exportaBytes();
    void exportaEImporta();
    void importa_data();
    void importa();
    void linhaRuimNaoInterrompe_data();
    void linhaRuimNaoInterrompe();
    void relatorioEMensagem();
    void mensagemImportacao_data();
    void mensagemImportacao();
    void falhaInterrompe_data();
    void falhaInterrompe();
    void cancelarNaoMudaNada();
    void pastaDoRelatorio();
    void importaEnviaAoServidor();

private:
    // Taken from frmPrincipal right after CriaJanelas in init, so it points at a new form for each
    // test.
    TfrmPrincipal* F = nullptr;
    // Recreated in init and released last in cleanup, which removes the folder with every file a
    // test wrote into it.
    std::unique_ptr<QTemporaryDir> FPasta;
    QString Caminho(const QString& nome) const { return FPasta->filePath(nome); }
    // The report path that import writes to, inside the "relatorio" subfolder that init names as
    // the report folder.
    QString Relatorio() const { return Caminho(QStringLiteral("relatorio/log.txt")); }
    // An item stored the way a load stores it: one line carrying its quantity, or for an item with
    // a grid the given lines, the item holding their sum.
    void Item(int codigo, const QString& nome, const QString& barras, std::optional<double> qtde, double custo,
        const QList<double>& grade = {});
    // "codigo=quantidade/custo/total" of every item in code order, numbers in the C locale.
    QString Estado() const;
    // Codes in the order the grid's model shows its rows, read from column 0.
    QList<int> CodigosNaGrade() const;
};

void TestCsv::init()
{
    // Dialogs are recorded and file names come from a queue while the seam is active, so no test
    // waits on a window.
    ReiniciaTerminoAplicacao();
    RestauraFormatoRegional();
    SeamDialogos::Ativa();
    CriaJanelas();
    F = frmPrincipal;
    FPasta = std::make_unique<QTemporaryDir>();
    // The folder must exist before it is named as the report folder, or the tests could not
    // predict where the report lands.
    QVERIFY(QDir(FPasta->path()).mkdir(QStringLiteral("relatorio")));
    DefinePastaRelatorioImportacao(Caminho(QStringLiteral("relatorio")));
}

void TestCsv::cleanup()
{
    // Windows go first while the dialog seam is still active; the report folder is cleared so a
    // later test falls back to its default, and the temporary folder is removed last.
    DestroiJanelas();
    SeamDialogos::Desativa();
    ReiniciaTransporte();
    DefinePastaRelatorioImportacao(QString());
    RestauraFormatoRegional();
    FPasta.reset();
}

// Opens the read-only fields and allows inserts only for the duration of the load, then locks code
// and name again and leaves the cursor on the first row.
void TestCsv::Item(int codigo, const QString& nome, const QString& barras, std::optional<double> qtde, double custo,
    const QList<double>& grade)
{
    TMemTable* itens = F->cdsItens;
    TMemTable* linhas = F->cdsVariacao;
    F->SetPermiteInserirProdutos(true);
    // While the variation lines are appended the quantity flows from the lines to the item, which
    // is how the item ends up holding the sum of its grid.
    F->SetSentidoAlteracaoQtde(saVarToItem);
    itens->FieldByName("codigo")->SetReadOnly(false);
    itens->FieldByName("nome")->SetReadOnly(false);
    itens->FieldByName("quantidade")->SetReadOnly(false);
    itens->Append();
    itens->FieldByName("codigo")->SetAsInteger(codigo);
    itens->FieldByName("nome")->SetAsString(nome);
    itens->FieldByName("barras")->SetAsString(barras);
    // An item is marked as having a grid only when grid quantities are passed; the import refuses
    // to set the quantity of such items.
    itens->FieldByName("obrigagrade")->SetAsBoolean(!grade.isEmpty());
    itens->FieldByName("custounitario")->SetAsFloat(custo);
    // With no quantity the field stays null, which the export writes as an empty field.
    if (qtde)
        itens->FieldByName("quantidade")->SetAsFloat(*qtde);
    itens->Post();
    itens->FieldByName("quantidade")->SetReadOnly(false);
    // With no grid there is one line carrying the quantity, or 0 when it is null; Item(2, ...,
    // 3.5, 10, {1.5, 2}) gives two lines holding 1.5 and 2.
    const QList<double> quantidades = grade.isEmpty() ? QList<double> { qtde.value_or(0) } : grade;
    for (qsizetype l = 0; l < quantidades.size(); ++l) {
        linhas->Append();
        linhas->FieldByName("codite")->SetAsInteger(codigo);
        // Variation lines are numbered from 1 within each item.
        linhas->FieldByName("varlin")->SetAsInteger(int(l + 1));
        linhas->FieldByName("quantidade")->SetAsFloat(quantidades[l]);
        linhas->Post();
    }
    itens->FieldByName("codigo")->SetReadOnly(true);
    itens->FieldByName("nome")->SetReadOnly(true);
    // Back to item-to-line, so an imported item quantity reaches its single variation line, as
    // importa checks.
    F->SetSentidoAlteracaoQtde(saItemToVar);
    F->SetPermiteInserirProdutos(false);
    itens->First();
}

QString TestCsv::Estado() const
{
    const TMemTable* itens = F->cdsItens;
    QMap<qint64, QString> porCodigo;
    // Null prints as "null"; QString::number ignores the locale, so 1234.5 prints as "1234.5" and
    // 1e21 as "1e+21" whatever the regional settings.
    const auto numero = [](const TMemField* f, int r) {
        return f->IsNullAt(r) ? QStringLiteral("null") : QString::number(f->FloatAt(r), 'g', 15);
    };
    // Walks the rows the table currently exposes; keying by code makes the result independent of
    // the index order a test has set.
    for (int i = 0; i < itens->RecordCount(); ++i) {
        const int r = itens->RowAt(i);
        porCodigo.insert(itens->FieldByName("codigo")->IntegerAt(r),
            numero(itens->FieldByName("quantidade"), r) + u'/' + numero(itens->FieldByName("custounitario"), r) + u'/'
                + numero(itens->FieldByName("custototal"), r));
    }
    QStringList partes;
    // QMap iterates its keys in ascending order, giving for example "1=1/1/1 2=3/2/6 3=3/3/9".
    for (auto it = porCodigo.cbegin(); it != porCodigo.cend(); ++it)
        partes << QString::number(it.key()) + u'=' + it.value();
    return partes.join(u' ');
}

QList<int> TestCsv::CodigosNaGrade() const
{
    QList<int> codigos;
    for (int l = 0; l < F->dsItens->rowCount(); ++l)
        codigos << F->dsItens->data(F->dsItens->index(l, 0)).toInt();
    return codigos;
}

void TestCsv::extraiLinha_data()
{
    QTest::addColumn<QString>("regiao");
    QTest::addColumn<QString>("linha");
    QTest::addColumn<int>("codite");
    QTest::addColumn<double>("qtde");
    QTest::addColumn<double>("custo");
    QTest::addColumn<QString>("erro"); // empty when the line reads

    // Fields are code;name;barcode;quantity;cost; the name and barcode are not checked here, and
    // the cost "1.234,50" reads as 1234.5.
    QTest::newRow("exported line") << "pt_BR"
                                   << "1234;CANETA AZUL;789;2,5;1.234,50" << 1234 << 2.5 << 1234.5 << "";
    QTest::newRow("thousands in the quantity") << "pt_BR"
                                               << "10;x;y;1.234,5;2,30" << 10 << 1234.5 << 2.3 << "";
    QTest::newRow("millions") << "pt_BR"
                              << "10;x;y;1.234.567,25;1.000,00" << 10 << 1234567.25 << 1000.0 << "";
    QTest::newRow("zero cost") << "pt_BR"
                               << "10;x;y;1,5;0,00" << 10 << 1.5 << 0.0 << "";
    // A quantity that is not a number reads as 0 with no error, whereas a bad code or cost makes
    // the line fail.
    QTest::newRow("quantity not a number") << "pt_BR"
                                           << "10;x;y;abc;2,30" << 10 << 0.0 << 2.3 << "";
    QTest::newRow("empty quantity") << "pt_BR"
                                    << "10;x;y;;2,30" << 10 << 0.0 << 2.3 << "";
    // With only four fields the last one is taken as the cost: "10;x;y;2,5" gives quantity 0 and
    // cost 2.5.
    QTest::newRow("three separators: the quantity is the cost") << "pt_BR"
                                                                << "10;x;y;2,5" << 10 << 0.0 << 2.5 << "";
    QTest::newRow("sixth field ignored") << "pt_BR"
                                         << "10;x;y;1;2;3" << 10 << 1.0 << 2.0 << "";
    // The fifth field is 0, so the sixth is taken as the cost: "10;x;y;1;0;3" gives cost 3.
    QTest::newRow("sixth field is the cost while it is 0") << "pt_BR"
                                                           << "10;x;y;1;0;3" << 10 << 1.0 << 3.0 << "";
    // The same zero cost followed by an empty sixth field: the empty field is read as the cost and
    // fails, so the line is refused.
    QTest::newRow("zero cost and a final separator")
        << "pt_BR"
        << "10;x;y;1,5;0,00;" << 0 << 0.0 << 0.0 << "'' não é um valor numérico válido";
    // A blank line fails on the cost before the code is read, so the message names an empty
    // numeric value rather than an integer.
    QTest::newRow("blank line") << "pt_BR"
                                << "" << 0 << 0.0 << 0.0 << "'' não é um valor numérico válido";
    // With two fields the name is the last field and is read as the cost, which is why the error
    // quotes it.
    QTest::newRow("ends after the name") << "pt_BR"
                                         << "10;CANETA AZUL" << 0 << 0.0 << 0.0
                                         << "'CANETA AZUL' não é um valor numérico válido";
    QTest::newRow("code not an integer") << "pt_BR"
                                         << "1,5;x;y;1;2" << 0 << 0.0 << 0.0 << "'1,5' não é um valor inteiro válido";
    // A currency sign is not stripped, so "R$ 2" is refused.
    QTest::newRow("cost not a number") << "pt_BR"
                                       << "10;x;y;1;R$ 2" << 0 << 0.0 << 0.0 << "'R$ 2' não é um valor numérico válido";
    // Under settings with a point for decimals, what the export wrote reads back as it was.
    QTest::newRow("en_US decimal point") << "en_US"
                                         << "10;x;y;1.5;1,234.50" << 10 << 1.5 << 1234.5 << "";
    // With en_US settings the comma groups thousands and the point marks decimals, the reverse of
    // the pt_BR rows.
    QTest::newRow("en_US thousands") << "en_US"
                                     << "10;x;y;1,234.5;2.30" << 10 << 1234.5 << 2.3 << "";
}

void TestCsv::extraiLinha()
{
    QFETCH(QString, regiao);
    QFETCH(QString, linha);
    QFETCH(int, codite);
    QFETCH(double, qtde);
    QFETCH(double, custo);
    QFETCH(QString, erro);
    // The regional format is chosen per row, so each row reads the line under the settings it
    // names.
    DefineFormatoRegional(TFormatoRegional::DoLocale(QLocale(regiao)));
    // Start values that no row expects, so a field the parser never wrote would show up in the
    // comparison.
    qint32 c = -1;
    double q = -1, u = -1;
    try {
        ExtraiCoditeQtdeCustoun(linha, c, q, u);
        // Reached only when nothing was thrown, so a row that expects an error fails here.
        QVERIFY2(erro.isEmpty(), "the line was read");
    } catch (const EConversao& e) {
        QCOMPARE(e.Mensagem(), erro);
        return;
    }
    QCOMPARE(c, codite);
    QCOMPARE(q, qtde);
    QCOMPARE(u, custo);
}

void TestCsv::leArquivo_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("linhas");
    const QString texto = QStringLiteral("Custo unitário\r\n10;AÇÚCAR €\r\n");
    const QStringList esperado { QStringLiteral("Custo unitário"), QStringLiteral("10;AÇÚCAR €") };
    QTest::newRow("Windows-1252") << QByteArray("Custo unit\xE1rio\r\n10;A\xC7\xDA"
                                                "CAR \x80\r\n")
                                  << esperado;
    // The byte order mark decides the encoding and is not part of the first line.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + texto.toUtf8() << esperado;
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE") + Codifica(texto, QStringConverter::Utf16LE) << esperado;
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF") + Codifica(texto, QStringConverter::Utf16BE) << esperado;
    // Without a mark the bytes are read as the ANSI code page, so a two-byte UTF-8 sequence
    // becomes two characters.
    QTest::newRow("UTF-8 without BOM is read as ANSI")
        << QByteArray("unit\xC3\xA1rio") << QStringList { QString::fromUtf8("unitÃ¡rio") };
    // LF, CR and CR LF each end a line, and text after the last break still forms a line.
    QTest::newRow("LF, CR, CR LF and no final break")
        << QByteArray("a\nb\rc\r\nd") << QStringList { "a", "b", "c", "d" };
    // "a\r\n\r\n\nb\r\n" gives a, an empty line from the second CR LF, another from the lone LF,
    // then b; the closing CR LF adds nothing.
    QTest::newRow("blank lines kept, final break ends no line")
        << QByteArray("a\r\n\r\n\nb\r\n") << QStringList { "a", "", "", "b" };
    // A lone break yields one empty line, while an empty file yields no lines at all.
    QTest::newRow("only a break") << QByteArray("\r\n") << QStringList { "" };
    QTest::newRow("empty") << QByteArray() << QStringList {};
}

void TestCsv::leArquivo()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, linhas);
    // Goes through a real file, so the encoding is detected from the bytes on disk.
    Grava(Caminho("entrada.csv"), bytes);
    QCOMPARE(LeLinhasArquivo(Caminho("entrada.csv")), linhas);
}

void TestCsv::codificaAnsi_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QByteArray>("bytes");
    QString ascii, latin;
    QByteArray bytesAscii, bytesLatin;
    // Every byte from 0x00 to 0x7F maps to itself, control characters included.
    for (int c = 0; c < 0x80; ++c) {
        ascii += QChar(c);
        bytesAscii += char(c);
    }
    // 0xA0 to 0xFF also map one to one between character and byte.
    for (int c = 0xA0; c < 0x100; ++c) {
        latin += QChar(c);
        bytesLatin += char(c);
    }
    // The code page's own signs at 0x80-0x9F, and the five C1 controls it keeps at their bytes.
    const char16_t sinais[] = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
        0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
        0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };
    QString faixa80;
    QByteArray bytes80;
    // Pairs the i-th entry of the table with byte 0x80 + i.
    for (int i = 0; i < 32; ++i) {
        faixa80 += QChar(sinais[i]);
        bytes80 += char(0x80 + i);
    }
    QTest::newRow("ASCII, controls included") << ascii << bytesAscii;
    QTest::newRow("0xA0-0xFF") << latin << bytesLatin;
    QTest::newRow("0x80-0x9F") << faixa80 << bytes80;
    // Characters the code page has no byte for become '?'.
    QTest::newRow("C1 controls the code page lacks") << QStringLiteral("\u0080\u0085\u009F") << QByteArray("???");
    // A character with a plain form is written as that form, and one character may become two
    // letters.
    QTest::newRow("plain letters of what it lacks")
        << QString::fromUtf8("ő ﬁ\u202Fx") << QByteArray("o fi x");
    QTest::newRow("no plain letters: one ? a character") << QString::fromUtf8("中😀") << QByteArray("??");
    // A lone surrogate is not a character and becomes a single '?'.
    QTest::newRow("lone surrogate") << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")) << QByteArray("a?b");
    QTest::newRow("not a character") << QString(QChar(0xFFFF)) << QByteArray("?");
    // Checks the rules together and shows that ';', CR and LF pass through unchanged.
    QTest::newRow("mixed, in one line") << QString::fromUtf8("AÇÚ€ő中;\r\n") << QByteArray("A\xC7\xDA\x80o?;\r\n");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestCsv::codificaAnsi()
{
    QFETCH(QString, texto);
    QFETCH(QByteArray, bytes);
    QCOMPARE(CodificaAnsi(texto), bytes);
    // Whatever the code page holds must come out as Qt's own converter writes it and read back.
    QStringEncoder qt("windows-1252");
    // Qt's encoder serves as the reference only where it reports no error; rows with lossy
    // replacements are checked against the expected bytes alone.
    const QByteArray deQt = qt.encode(texto);
    if (!qt.hasError()) {
        QCOMPARE(deQt, bytes);
        QStringDecoder leitor("windows-1252");
        // Decoding must match Qt's windows-1252 decoder and return the original text, so anything
        // the code page holds makes the round trip.
        QCOMPARE(DecodificaTexto(bytes), leitor.decode(bytes));
        QCOMPARE(DecodificaTexto(bytes), texto);
    }
}

void TestCsv::linhaExportada_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("barras");
    QTest::addColumn<double>("qtde"); // NaN for an item without a quantity
    QTest::addColumn<double>("custo");
    QTest::addColumn<QString>("linha");
    QTest::addColumn<double>("qtdeLida"); // the quantity the import reads back from the line
    const double nenhuma = std::numeric_limits<double>::quiet_NaN();
    // Quotes are neither escaped nor doubled, because no ';' can remain in a written field.
    QTest::newRow("quotes kept as they are")
        << "TV 12\" \"LED\"" << "\"7\"" << 1.0 << 2.0 << "5;TV 12\" \"LED\";\"7\";1;2,00" << 1.0;
    // Every ';' in the name and barcode is removed, and each of CR LF, LF and CR becomes one
    // blank: "A;B\r\nC\nD\rE" becomes "AB C D E".
    QTest::newRow("';' dropped, line breaks become blanks")
        << "A;B\r\nC\nD\rE" << "1;2" << 1.0 << 2.0 << "5;AB C D E;12;1;2,00" << 1.0;
    QTest::newRow("empty texts") << "" << "" << 0.0 << 0.0 << "5;;;0;0,00" << 0.0;
    // A missing quantity is written as an empty field and reads back as 0.
    QTest::newRow("no quantity") << "X" << "" << nenhuma << 1.5 << "5;X;;;1,50" << 0.0;
    QTest::newRow("negative quantity and cost") << "X" << "" << -2.5 << -1.0 << "5;X;;-2,5;-1,00" << -2.5;
    // The quantity has no grouping and uses an upper-case exponent ("1E300"), while the cost is
    // always written with two decimals and thousands points.
    QTest::newRow("enormous quantity") << "X" << "" << 1e300 << 1e15 << "5;X;;1E300;1.000.000.000.000.000,00" << 1e300;
    // The quantity is written to 15 significant digits, so the smallest double comes back as
    // 4.94065645841247e-324 rather than its exact value, and a cost of 0.004 rounds to "0,00".
    QTest::newRow("smallest quantity") << "X" << "" << 5e-324 << 0.004 << "5;X;;4,94065645841247E-324;0,00" << 4.94065645841247e-324;
}

void TestCsv::linhaExportada()
{
    QFETCH(QString, nome);
    QFETCH(QString, barras);
    QFETCH(double, qtde);
    QFETCH(double, custo);
    QFETCH(QString, linha);
    QFETCH(double, qtdeLida);
    Brasil();
    // A NaN in the data stands for an item without a quantity.
    const QString escrita = LinhaCsv(5, nome, barras, std::isnan(qtde) ? std::nullopt : std::optional<double>(qtde), custo);
    QCOMPARE(escrita, linha);
    qint32 c = 0;
    double q = -1, u = -1;
    // Reads the written line back with the import's parser, which ties the export format to what
    // the import accepts.
    ExtraiCoditeQtdeCustoun(escrita, c, q, u);
    QCOMPARE(c, 5);
    QCOMPARE(q, qtdeLida);
}

void TestCsv::exportaBytes()
{
    Brasil();
    // Four items: one with a null quantity and separators inside its texts, one with characters
    // the code page lacks, and one left out by the filter.
    Item(30, "CANETA AZUL", "789", 2.5, 1234.5);
    Item(10, "AÇÚCAR;REFINADO", "12;34", std::nullopt, 0.5);
    // Characters the code page cannot hold, and a line break that would split the record.
    Item(20, QString::fromUtf8("LÁPIS € ő 中 😀\r\nNOVO"), "", 1234567.125, 0);
    Item(40, "FORA DA PESQUISA", "1", 1, 1);
    TMemTable* itens = F->cdsItens;
    // Ordered by name the visible rows are 10, 30, 20, so record 2 is code 30, and its quantity is
    // set to 3 while the row is still in edit.
    itens->SetIndexFieldNames("nome");
    itens->SetFilter("codigo <> 40");
    itens->SetFiltered(true);
    itens->SetRecNo(2);
    // A quantity still being typed is saved and written as typed.
    itens->Edit();
    itens->FieldByName("quantidade")->SetAsFloat(3);
    // Remembered so the test can show that the export puts the cursor back where it was.
    const int linhaAtual = itens->CurrentRow();
    // A longer file already in place: the expected output is shorter, so any bytes left over from
    // it would show.
    Grava(Caminho("itens.csv"), QByteArray(5000, 'x'));

    SeamDialogos::EnfileiraArquivo(Caminho("itens.csv"));
    F->ExportarparaCSV1Click();

    // Rows follow the index order with code 40 left out; the null quantity gives an empty field,
    // the quantity 1234567.125 keeps its decimals without grouping, and the cost is grouped as
    // "1.234,50".
    const QByteArray esperado = QByteArray("Codigo;Nome;Codigo de Barras;Quantidade;Custo unit\xE1rio\r\n")
        + QByteArray("10;A\xC7\xDA") + "CARREFINADO;1234;;0,50\r\n" // AÇÚCAR
        + "30;CANETA AZUL;789;3;1.234,50\r\n" + "20;L\xC1PIS \x80 o ? ? NOVO;;1234567,125;0,00\r\n";
    QCOMPARE(Le(Caminho("itens.csv")), esperado);
    // The edited row was posted by the export and is back in Browse.
    QCOMPARE(itens->State(), TTableState::Browse);
    QCOMPARE(itens->CurrentRow(), linhaAtual);
    // Only two dialogs: the save-file dialog and the success alert, which closes on a timer.
    const auto& registro = SeamDialogos::Registro();
    QCOMPARE(registro.size(), 2);
    QCOMPARE(registro[0].Tipo, TDialogoRegistrado::Arquivo);
    QCOMPARE(registro[0].Texto, QString("gravar")); // the open dialog that takes a new name
    QCOMPARE(registro[1].Tipo, TDialogoRegistrado::Alerta);
    QCOMPARE(registro[1].Texto, QString("Dados exportados com sucesso"));
    QCOMPARE(registro[1].TipoMSG, mtWarning);
    QVERIFY(registro[1].Tempo);

    // A file that cannot be written: the error, no success message.
    SeamDialogos::LimpaRegistro();
    SeamDialogos::EnfileiraArquivo(Caminho("nao/existe/itens.csv"));
    // Fired through the menu action this time, which also shows that the action reaches the same
    // handler.
    F->ExportarparaCSV1->trigger();
    // The file dialog and an error, with no success alert after a failed write.
    QCOMPARE(registro.size(), 2);
    QCOMPARE(registro[1].Tipo, TDialogoRegistrado::Erro);
    QVERIFY2(registro[1].Texto.startsWith("Não foi possível gravar o arquivo"), qPrintable(registro[1].Texto));
}

// Runs under the computer's own regional settings, since init restored them and Brasil is not
// called.
void TestCsv::exportaEImporta()
{
    // Under the computer's own settings: the mend of the number reading is what makes this hold
    // where the point is the decimal separator.
    Item(3, "TERCEIRO", "333", 0.125, 0.1);
    Item(1, "PRIMEIRO", "111", 2.5, 1234.5);
    Item(4, "QUARTO", "444", 1234567.25, 99999.99);
    Item(2, "COM GRADE", "222", 3.5, 10, { 1.5, 2 });
    // Taken before anything is written, so the round trip has to reproduce 0.125, 99999.99 and
    // 1234567.25 exactly.
    const QString antes = Estado();
    // A stale longer report in place shows that the import replaces the file rather than writing
    // over its start.
    Grava(Relatorio(), QByteArray(5000, 'x'));
    QStringList textosAguarde;
    // Captures the wait window's text at each posted row; the grid item is never posted, so four
    // data lines give three entries.
    F->cdsItens->AfterPost = [&](TMemTable&) { textosAguarde << TextoAguarde(); };

    SeamDialogos::EnfileiraArquivo(Caminho("itens.csv"));
    F->ExportarparaCSV1Click();
    SeamDialogos::EnfileiraArquivo(Caminho("itens.csv"));
    F->ImportardeCSV1Click();

    QCOMPARE(Estado(), antes);
    // Report lines follow the file, which keeps the order the items were added; item 2 has a grid
    // and is refused as read-only.
    QCOMPARE(Le(Relatorio()),
        QByteArray("Atualizei o item: 3\r\nAtualizei o item: 1\r\nAtualizei o item: 4\r\n"
                   "A quantidade do item: 2 t\xE1 readonly\r\n"));
    // The counter shows the lines finished before the row being posted, out of 4 data lines, so
    // the first post still sees the bare text.
    QCOMPARE(textosAguarde,
        (QStringList { "Aguarde...", "Aguarde... Carregando itens 1/4", "Aguarde... Carregando itens 2/4" }));
    QCOMPARE(TextoAguarde(), QString());
    // After the import the grid lists codes in ascending order, although they were added as 3, 1,
    // 4, 2.
    QCOMPARE(CodigosNaGrade(), (QList<int> { 1, 2, 3, 4 }));
    // Export's file dialog and alert, then the import's "abrir" file dialog and its closing alert.
    QCOMPARE(SeamDialogos::Registro().size(), 4);
    QCOMPARE(SeamDialogos::Registro()[2].Texto, QString("abrir"));
    QCOMPARE(SeamDialogos::Registro()[3].Tipo, TDialogoRegistrado::Alerta);
}

void TestCsv::importa_data()
{
    QTest::addColumn<QByteArray>("arquivo");
    QTest::addColumn<QString>("esperado");
    QTest::addColumn<QByteArray>("relatorio");
    const QString texto = QStringLiteral("Codigo;Nome;Codigo de Barras;Quantidade;Custo unitário\r\n"
                                         "3;LÁPIS;;7;1,50\r\n2;COM GRADE;;9;9,00\r\n");
    // Item 3 becomes quantity 7 at cost 1.5 with total 10.5; item 2 has a grid and stays at 3/2/6;
    // item 1 is not in the file and stays 1/1/1.
    const QString alterado = "1=1/1/1 2=3/2/6 3=7/1.5/10.5";
    // Every encoding row must lead to the same report, bytes included.
    const QByteArray relatorio("Atualizei o item: 3\r\nA quantidade do item: 2 t\xE1 readonly\r\n");
    QTest::newRow("Windows-1252") << Cp1252(texto) << alterado << relatorio;
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + texto.toUtf8() << alterado << relatorio;
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE") + Codifica(texto, QStringConverter::Utf16LE) << alterado
                               << relatorio;
    // UTF-16 with LF breaks only, so the encoding and the line ends are detected independently.
    QTest::newRow("UTF-16 BE, LF") << QByteArray("\xFE\xFF")
            + Codifica(QString(texto).replace("\r\n", "\n"), QStringConverter::Utf16BE)
                                   << alterado << relatorio;
    // The first line is always skipped as a header, so item 3's line is lost and only item 1
    // changes, to 8 × 2 = 16.
    QTest::newRow("without header the first item is lost")
        << QByteArray("3;x;y;7;1,50\r\n1;x;y;8;2,00") << "1=8/2/16 2=3/2/6 3=3/3/9"
        << QByteArray("Atualizei o item: 1\r\n");
    // An unknown code writes nothing to the report; it only enters the counts of the closing
    // message.
    QTest::newRow("code not in the count leaves no line")
        << QByteArray("h\r\n99;x;y;5;5,00\r\n1;x;y;8;2,00\r\n") << "1=8/2/16 2=3/2/6 3=3/3/9"
        << QByteArray("Atualizei o item: 1\r\n");
    // Grouped digits read as 1e21, and a negative quantity is kept: -7 × 1.5 = -10.5.
    QTest::newRow("negative and enormous quantities kept")
        << QByteArray("h\r\n3;x;y;-7;1,50\r\n1;x;y;1.000.000.000.000.000.000.000;1,00\r\n")
        << "1=1e+21/1/1e+21 2=3/2/6 3=-7/1.5/-10.5" << QByteArray("Atualizei o item: 3\r\nAtualizei o item: 1\r\n");
    // A spreadsheet saving the export quotes a name with quotes or blanks at its ends; no ";" is
    // left in a name written by the export, so the fields stay where they were.
    QTest::newRow("names quoted by a spreadsheet")
        << Cp1252("h\r\n3;\"L\u00C1PIS \"\"AZUL\"\" \";\"789\";7;1,50\r\n1;\" \";;8;2,00\r\n")
        << "1=8/2/16 2=3/2/6 3=7/1.5/10.5" << QByteArray("Atualizei o item: 3\r\nAtualizei o item: 1\r\n");
    // The expected report is empty rather than "<missing>": the report file is created even when
    // nothing is written to it.
    QTest::newRow("header only") << QByteArray("h\r\n") << "1=1/1/1 2=3/2/6 3=3/3/9" << QByteArray();
    QTest::newRow("empty file") << QByteArray() << "1=1/1/1 2=3/2/6 3=3/3/9" << QByteArray();
}

void TestCsv::importa()
{
    QFETCH(QByteArray, arquivo);
    QFETCH(QString, esperado);
    QFETCH(QByteArray, relatorio);
    Brasil();
    Item(3, "LÁPIS", "", 3, 3);
    Item(1, "CANETA", "", 1, 1);
    Item(2, "COM GRADE", "", 3, 2, { 1, 2 });
    // Ordered by name, so the import has to find rows by code rather than by position.
    F->cdsItens->SetIndexFieldNames("nome");
    Grava(Caminho("itens.csv"), arquivo);

    SeamDialogos::EnfileiraArquivo(Caminho("itens.csv"));
    F->ImportardeCSV1Click();

    QCOMPARE(Estado(), esperado);
    QCOMPARE(Le(Relatorio()), relatorio);
    // The grid still lists codes in ascending order after the import, whatever index the table
    // uses.
    QCOMPARE(CodigosNaGrade(), (QList<int> { 1, 2, 3 }));
    // The variation line of an item without a grid follows the imported quantity.
    QVERIFY(F->cdsItens->Locate("codigo", 3));
    QCOMPARE(F->cdsVariacao->FieldByName("quantidade")->AsFloat(), F->cdsItens->FieldByName("quantidade")->AsFloat());
}

void TestCsv::linhaRuimNaoInterrompe_data()
{
    QTest::addColumn<QString>("linha"); // the third line of the file, between two good ones
    QTest::addColumn<QByteArray>("relatorio");
    QTest::addColumn<QString>("contagens"); // the message's lines after its first
    QTest::addColumn<int>("tipo");
    // Report lines for the good lines before and after the one under test.
    const QByteArray primeira("Atualizei o item: 1\r\n"), ultima("Atualizei o item: 4\r\n");
    const QByteArray inteiro = Cp1252("Linha 3 recusada: 'abc' não é um valor inteiro válido\r\n");
    const QByteArray vazio = Cp1252("Linha 3 recusada: '' não é um valor numérico válido\r\n");
    // A refused line counts as read, so three lines are read but only two items are updated.
    const QString recusada = "3 linhas lidas\r\n2 itens atualizados\r\n1 linha recusada: veja o relatório em ";
    // A passed-over line is neither read nor refused, so the count drops to two and the report
    // path is left out.
    const QString semRecusa = "2 linhas lidas\r\n2 itens atualizados";
    QTest::newRow("code not an integer") << "abc;x;y;1;2" << primeira + inteiro + ultima << recusada << int(mtWarning);
    QTest::newRow("final separator after a zero cost")
        << "3;x;y;1,5;0,00;" << primeira + vazio + ultima << recusada << int(mtWarning);
    // Passed over: neither read nor refused.
    QTest::newRow("blank line") << "" << primeira + ultima << semRecusa << int(mtInformation);
    QTest::newRow("blanks only") << " \t " << primeira + ultima << semRecusa << int(mtInformation);
    // A line whose fields are all empty or blank is passed over like a blank line.
    QTest::newRow("a spreadsheet's emptied row") << ";;; ;" << primeira + ultima << semRecusa << int(mtInformation);
}

void TestCsv::linhaRuimNaoInterrompe()
{
    QFETCH(QString, linha);
    QFETCH(QByteArray, relatorio);
    QFETCH(QString, contagens);
    QFETCH(int, tipo);
    Brasil();
    Item(1, "A", "", 1, 1);
    Item(3, "C", "", 3, 3);
    Item(4, "D", "", 4, 4);
    Grava(Caminho("itens.csv"), Cp1252("h\r\n1;x;y;8;2,00\r\n" + linha + "\r\n4;x;y;9;3,00\r\n"));

    SeamDialogos::EnfileiraArquivo(Caminho("itens.csv"));
    F->ImportardeCSV1->trigger();

    // Item 3 keeps 3/3/9 in every row, since no data row changes it.
    QCOMPARE(Estado(), QString("1=8/2/16 3=3/3/9 4=9/3/27"));
    QCOMPARE(Le(Relatorio()), relatorio);
    const auto& registro = SeamDialogos::Registro();
    QCOMPARE(registro.size(), 2);
    QCOMPARE(registro[1].Tipo, TDialogoRegistrado::Alerta);
    // The report path is appended only to the warning, that is when some line was refused.
    QCOMPARE(registro[1].Texto,
        "Importação concluída.\r\n" + contagens
            + (tipo == mtWarning ? QDir::toNativeSeparators(Relatorio()) : QString()));
    // Warning when a line was refused, information otherwise.
    QCOMPARE(int(registro[1].TipoMSG), tipo);
    // What needs reading stays on screen; the plain confirmation closes itself.
    QCOMPARE(registro[1].Tempo, tipo == mtInformation);
    QCOMPARE(TextoAguarde(), QString());
}

void TestCsv::relatorioEMensagem()
{
    // Items 2 and 5 have grids, so their lines can only be refused as read-only.
    Brasil();
    Item(1, "CANETA", "", 1, 1);
    Item(2, "CAMISETA", "", 3, 2, { 1, 2 });
    Item(3, "LÁPIS", "", 3, 3);
    Item(5, "CALÇA", "", 1, 4, { 1 });
    // Numbered as an editor shows them: the header is line 1, and the passed-over lines count.
    Grava(Caminho("itens.csv"),
        Cp1252("h\r\n" // 1
               "1;x;y;8;2,00\r\n" // 2
               "2;x;y;5;1,00\r\n" // 3
               "99;x;y;1;1,00\r\n" // 4
               "abc;x;y;1;1\r\n" // 5
               "\r\n" // 6
               "3;x;y;7;1,50\r\n" // 7
               "2;x;y;6;1,00\r\n" // 8
               "5;x;y;1;1,00\r\n" // 9
               "98;x;y;1;1,00\r\n" // 10
               "1;x;y;9;2,00\r\n" // 11
               ";;;;\r\n" // 12
               "3;x;y;\r\n")); // 13

    SeamDialogos::EnfileiraArquivo(Caminho("itens.csv"));
    F->ImportardeCSV1Click();

    QCOMPARE(Estado(), QString("1=9/2/18 2=3/2/6 3=7/1.5/10.5 5=1/4/4"));
    // A grid item is reported each time a line names it, and the report quotes the line numbers as
    // the file has them.
    QCOMPARE(Le(Relatorio()),
        Cp1252("Atualizei o item: 1\r\n"
               "A quantidade do item: 2 tá readonly\r\n"
               "Linha 5 recusada: 'abc' não é um valor inteiro válido\r\n"
               "Atualizei o item: 3\r\n"
               "A quantidade do item: 2 tá readonly\r\n"
               "A quantidade do item: 5 tá readonly\r\n"
               "Atualizei o item: 1\r\n"
               "Linha 13 recusada: '' não é um valor numérico válido\r\n"));
    const auto& registro = SeamDialogos::Registro();
    // Only the file dialog and one closing alert.
    QCOMPARE(registro.size(), 2);
    QCOMPARE(registro[1].Tipo, TDialogoRegistrado::Alerta);
    // Items are counted once however many lines name them; lines are counted each.
    QCOMPARE(registro[1].Texto,
        "Importação concluída.\r\n"
        "10 linhas lidas\r\n"
        "2 itens atualizados\r\n"
        "2 códigos não encontrados na contagem\r\n"
        "2 itens com grade deixados de fora (a quantidade deles vem das variações): 2 - CAMISETA, 5 - CALÇA\r\n"
        "2 linhas recusadas: veja o relatório em "
            + QDir::toNativeSeparators(Relatorio()));
    // Refused lines make it a warning that stays on screen until closed.
    QCOMPARE(registro[1].TipoMSG, mtWarning);
    QVERIFY(!registro[1].Tempo);
}

void TestCsv::mensagemImportacao_data()
{
    QTest::addColumn<int>("lidas");
    QTest::addColumn<int>("atualizados");
    QTest::addColumn<int>("naoEncontrados");
    QTest::addColumn<QStringList>("comGrade"); // names; the codes are 10, 11...
    QTest::addColumn<int>("recusadas");
    QTest::addColumn<QString>("mensagem"); // after "Importação concluída."
    // A zero count reads "Nenhuma"/"Nenhum", and the not-found, grid and refused lines are left
    // out when their count is zero.
    QTest::newRow("nothing") << 0 << 0 << 0 << QStringList() << 0 << "Nenhuma linha lida\r\nNenhum item atualizado";
    // One of anything takes the singular forms.
    QTest::newRow("one line") << 1 << 1 << 0 << QStringList() << 0 << "1 linha lida\r\n1 item atualizado";
    QTest::newRow("one of each")
        << 4 << 1 << 1 << QStringList { "MEIA" } << 1
        << "4 linhas lidas\r\n1 item atualizado\r\n1 código não encontrado na contagem\r\n"
           "1 item com grade deixado de fora (a quantidade dele vem das variações): 10 - MEIA\r\n"
           "1 linha recusada: veja o relatório em "
            + QDir::toNativeSeparators("/pasta/log.txt");
    // Grid items are listed as "code - name", separated by commas.
    QTest::newRow("two of each")
        << 8 << 2 << 2 << QStringList { "MEIA", "BONÉ" } << 2
        << "8 linhas lidas\r\n2 itens atualizados\r\n2 códigos não encontrados na contagem\r\n"
           "2 itens com grade deixados de fora (a quantidade deles vem das variações): 10 - MEIA, 11 - BONÉ\r\n"
           "2 linhas recusadas: veja o relatório em "
            + QDir::toNativeSeparators("/pasta/log.txt");
    // A name's line break would split the message's lines.
    QTest::newRow("five named, the rest counted")
        << 7 << 0 << 0 << QStringList { "A", "B\r\nC", "D", "E", "F", "G", "H" } << 0
        << "7 linhas lidas\r\nNenhum item atualizado\r\n"
           "7 itens com grade deixados de fora (a quantidade deles vem das variações): "
           "10 - A, 11 - B C, 12 - D, 13 - E, 14 - F e mais 2";
}

void TestCsv::mensagemImportacao()
{
    QFETCH(int, lidas);
    QFETCH(int, atualizados);
    QFETCH(int, naoEncontrados);
    QFETCH(QStringList, comGrade);
    QFETCH(int, recusadas);
    QFETCH(QString, mensagem);
    // The result is built by hand, so the message is tested apart from any import; grid codes
    // start at 10.
    TResultadoImportacao r;
    r.Lidas = lidas;
    r.Atualizados = atualizados;
    r.NaoEncontrados = naoEncontrados;
    for (qsizetype i = 0; i < comGrade.size(); ++i)
        r.ComGrade.append({ 10 + i, comGrade[i] });
    r.Recusadas = recusadas;
    // The report path goes through QDir::toNativeSeparators, so the expected text depends on the
    // platform's separator.
    QCOMPARE(MensagemImportacao(r, "/pasta/log.txt"), "Importação concluída.\r\n" + mensagem);
}

void TestCsv::falhaInterrompe_data()
{
    QTest::addColumn<bool>("semArquivo");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QByteArray>("relatorio");
    // What was applied and sent before the refused save is in the report, and where it stopped.
    QTest::newRow("save refused") << false << "recusado"
                                  << Cp1252("Atualizei o item: 1\r\n"
                                            "Linha 3: importação interrompida, o item 3 não foi gravado: recusado\r\n");
    // With no file the error comes before any line is read; the report was never written, so Le
    // returns its marker.
    QTest::newRow("file gone") << true << "Não foi possível ler o arquivo" << QByteArray("<missing>");
}

void TestCsv::falhaInterrompe()
{
    QFETCH(bool, semArquivo);
    QFETCH(QString, mensagem);
    QFETCH(QByteArray, relatorio);
    Brasil();
    Item(1, "A", "", 1, 1);
    Item(3, "C", "", 3, 3);
    Item(4, "D", "", 4, 4);
    // The earlier handler is kept, and the wrapper calls it for every row except code 3, which it
    // refuses.
    auto salvar = F->cdsItens->BeforePost;
    F->cdsItens->BeforePost = [salvar](TMemTable& t) {
        if (t.FieldByName("codigo")->AsInteger() == 3)
            throw EZelvo("recusado");
        salvar(t);
    };
    // In the file-gone row nothing is written, and the queued path points at a file that does not
    // exist.
    if (!semArquivo)
        Grava(Caminho("itens.csv"), Cp1252("h\r\n1;x;y;8;2,00\r\n3;x;y;5;5,00\r\n4;x;y;9;3,00\r\n"));

    SeamDialogos::EnfileiraArquivo(Caminho("itens.csv"));
    F->ImportardeCSV1->trigger();

    const auto& registro = SeamDialogos::Registro();
    // The file dialog and the error, with no closing alert after an interrupted import.
    QCOMPARE(registro.size(), 2); // no closing message
    QCOMPARE(registro[1].Tipo, TDialogoRegistrado::Erro);
    QVERIFY2(registro[1].Texto.startsWith(mensagem), qPrintable(registro[1].Texto));
    QCOMPARE(TextoAguarde(), QString());
    QCOMPARE(Le(Relatorio()), relatorio);
    // The lines before stay applied; the line after is never reached.
    QCOMPARE(Estado(), QString(semArquivo ? "1=1/1/1 3=3/3/9 4=4/4/16" : "1=8/2/16 3=3/3/9 4=4/4/16"));
    if (!semArquivo) {
        // The refused row stays in edit with the imported values.
        QCOMPARE(F->cdsItens->State(), TTableState::Edit);
        QCOMPARE(F->cdsItens->FieldByName("codigo")->AsInteger(), 3);
        QCOMPARE(F->cdsItens->FieldByName("quantidade")->AsFloat(), 5.0);
        // Leaves the table in Browse before cleanup tears the windows down.
        F->cdsItens->Cancel();
    }
}

void TestCsv::cancelarNaoMudaNada()
{
    Item(2, "B", "", 2, 2);
    Item(1, "A", "", 1, 1);
    F->cdsItens->SetIndexFieldNames("nome");
    F->cdsItens->Last();
    const QString antes = Estado();
    const int linhaAtual = F->cdsItens->CurrentRow();

    // A queued empty value is a dialog the user cancels.
    SeamDialogos::EnfileiraArquivo(std::nullopt);
    F->ExportarparaCSV1->trigger();
    SeamDialogos::EnfileiraArquivo(std::nullopt);
    F->ImportardeCSV1->trigger();

    // Only the two file dialogs were shown: no alert and no error.
    QCOMPARE(SeamDialogos::Registro().size(), 2);
    for (const TDialogoRegistrado& d : SeamDialogos::Registro())
        QCOMPARE(d.Tipo, TDialogoRegistrado::Arquivo);
    QCOMPARE(Estado(), antes);
    QCOMPARE(F->cdsItens->IndexFieldNames(), QString("nome"));
    QCOMPARE(F->cdsItens->CurrentRow(), linhaAtual);
    // A cancelled import writes no report, and the temporary folder's root holds no file.
    QVERIFY(!QFile::exists(Relatorio()));
    QCOMPARE(QDir(FPasta->path()).entryList(QDir::Files), QStringList());
}

void TestCsv::pastaDoRelatorio()
{
    // A folder that accepts files is returned as given, and the check it makes leaves nothing
    // behind.
    QCOMPARE(PastaRelatorioImportacao(FPasta->path()), FPasta->path());
    QCOMPARE(QDir(FPasta->path()).entryList(QDir::Files), QStringList()); // the probe leaves nothing
    // A folder nobody can create files in (a path through a plain file: root included).
    Grava(Caminho("arquivo"), "x");
    const QString dados = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Guards the recursive removal so that only this test's own folder can be deleted.
    QVERIFY2(dados.startsWith(PastaTeste()), qPrintable(dados)); // only this test's private folder goes
    QDir(dados).removeRecursively();
    // The folder cannot be created under a plain file, so the application data folder is used and
    // created.
    QCOMPARE(PastaRelatorioImportacao(Caminho("arquivo/pasta")), dados);
    QVERIFY(QFileInfo(dados).isDir());
    // With no folder set, the no-argument form falls back to the application's own directory.
    DefinePastaRelatorioImportacao(QString());
    QCOMPARE(PastaRelatorioImportacao(), QCoreApplication::applicationDirPath());
}

void TestCsv::importaEnviaAoServidor()
{
    // The count's date-time travels in the Brazilian form the stand-in keeps.
    Brasil();
    // A test server with demo items; the client is pointed at it and its transport reset before
    // the seeded count is opened.
    TServidorTeste servidor({ "--itens-demo", "20" });
    servidor.ConfiguraCliente();
    ReiniciaTransporte();
    servidor.Semeia({ { "documento", 12345678 }, { "itens", 12 }, { "grade", 0.3 }, { "linhas", 3 }, { "serial", 0 },
        { "lote", 0 }, { "semcusto", 0 }, { "inativos", 0 }, { "semente", 7 },
        { "contagem", QJsonObject { { "filial", 1 }, { "datahora", "05/03/2024 14:30:00" }, { "aberta", true } } } });
    // Logs in, loads the company and opens the count, which fills the items from the server.
    EntraComoDemo(F);
    F->CarregaDadosEmpresa();
    F->CarregaContagem(F->getContagemAberta());
    QCOMPARE(F->StatusContagem(), stAberta);

    // Every item gets a new quantity: its code plus a half.
    TMemTable* itens = F->cdsItens;
    // One line per loaded item with quantity code + 0.5, such as 4.5 for code 4; only items
    // without a grid are expected to reach the server.
    QStringList linhas { CabecalhoCsv };
    QMap<qint64, double> semGrade;
    for (int i = 0; i < itens->RecordCount(); ++i) {
        const int r = itens->RowAt(i);
        const qint64 codigo = itens->FieldByName("codigo")->IntegerAt(r);
        linhas << LinhaCsv(codigo, "x", "", codigo + 0.5, itens->FieldByName("custounitario")->FloatAt(r));
        if (!itens->FieldByName("obrigagrade")->ValueAt(r).toBool())
            semGrade.insert(codigo, codigo + 0.5);
    }
    // Without items of both kinds the final comparison would prove nothing.
    QVERIFY(!semGrade.isEmpty() && semGrade.size() < itens->RecordCount());
    // Written through the export's own ANSI writer, so the test sees the same bytes the export
    // would produce.
    GravaLinhasAnsi(Caminho("itens.csv"), linhas);
    // Only the requests made by the import remain to be counted.
    servidor.LimpaRequisicoes();

    SeamDialogos::EnfileiraArquivo(Caminho("itens.csv"));
    F->ImportardeCSV1Click();

    QMap<qint64, double> enviados;
    for (const auto& req : servidor.Requisicoes()) {
        // Every request must be a PUT to the item-update endpoint; the item's code and first
        // variation quantity are read from its body.
        QVERIFY2(req.Alvo.endsWith("produtos/atualizaitemcontagem") && req.Metodo == "PUT", qPrintable(req.Alvo));
        const QJsonObject item = QJsonDocument::fromJson(req.Corpo).object().value("itens").toArray().at(0).toObject();
        const qint64 codigo = qint64(item.value("codigo").toDouble());
        // One request per item; a second request for the same code fails here.
        QVERIFY2(!enviados.contains(codigo), "an item was sent twice");
        enviados.insert(codigo, item.value("variacao").toArray().at(0).toObject().value("quantidade").toDouble());
    }
    // Each grid-less item was sent once with its new quantity, and no grid item was sent.
    QCOMPARE(enviados, semGrade);
    QCOMPARE(SeamDialogos::Registro().size(), 2);
    QCOMPARE(SeamDialogos::Registro()[1].Tipo, TDialogoRegistrado::Alerta);
}

// The Q_OBJECT class is declared in this .cpp file, so the generated moc file has to be included
// here.
ZELVO_TEST_MAIN(TestCsv)
#include "test_Csv.moc"
