#pragma once
// The count's item list as a ";"-separated text file, and the pieces the workspace's export and
// import commands are built from: one item line, the splitting of a line read back, the file's
// code page and line ends, and the import report.
//
//     QStringList linhas{CabecalhoCsv};
//     linhas << LinhaCsv(1234, "CANETA AZUL", "789", 2.5, 1234.5); // 1234;CANETA AZUL;789;2,5;1.234,50
//     GravaLinhasAnsi(caminho, linhas);
//     for (const QString& s : LeLinhasArquivo(caminho).mid(1))
//         ExtraiCoditeQtdeCustoun(s, codite, qtde, custounit);
//     const TResultadoImportacao r = ImportaLinhasCsv(LeLinhasArquivo(caminho), itens, progresso);
//
// Numbers follow the regional settings both ways; fields are never quoted, so the texts written
// lose every ";" (and their line breaks).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TMemTable;

inline const QString CabecalhoCsv = QStringLiteral("Codigo;Nome;Codigo de Barras;Quantidade;Custo unitário");

// code;name;bar code;quantity (regional general format, empty when there is none);unit cost ("###,##0.00").
QString LinhaCsv(
    qint64 codigo, const QString& nome, const QString& barras, std::optional<double> quantidade, double custounitario);
// The same line and its CR LF added to the end of texto: a whole file is put together in one text.
void AcrescentaLinhaCsv(QString& texto, qint64 codigo, const QString& nome, const QString& barras,
    std::optional<double> quantidade, double custounitario);

// Splits one line of the file into the item's code, counted quantity and unit cost. The quantity
// and the unit cost in the fourth and fifth fields read as 0 when they are not numbers; the text
// after the last ";" is the unit cost while it is still 0, and must then read as a number. Numbers
// are read with the regional thousands separator removed and the regional decimal separator.
// Throws EConversao when the first field is not an integer or that last text is not a number.
void ExtraiCoditeQtdeCustoun(const QString& s, qint32& codite, double& qtde, double& custounit);

// An item with a grid named in an imported file: its quantity is the sum of its variation lines,
// so the import leaves it as it was.
struct TItemComGrade {
    qint64 Codigo = 0;
    QString Nome;
};

// What an import did. The counts of items count each item once, however many lines name it.
struct TResultadoImportacao {
    QStringList Relatorio; // the report's lines, in the file's order
    qsizetype Lidas = 0; // data lines read, the refused ones included; empty lines are not
    qsizetype Atualizados = 0; // items that took a quantity and a cost from the file
    qsizetype NaoEncontrados = 0; // codes of no item in the count
    QList<TItemComGrade> ComGrade; // in the order the file names them
    qsizetype Recusadas = 0; // lines that did not read

    // Some line of the file had no effect on the count.
    bool DeixouAlgoDeFora() const { return NaoEncontrados > 0 || !ComGrade.isEmpty() || Recusadas > 0; }
};

// The import of a file's lines (the first is the header and is skipped) into the item table, in
// code order from then on: each line's quantity and unit cost go to the item with its code, unless
// the item's quantity is read-only (an item with a grid); codes not in the table are passed over.
// A search in force on the table does not hide items from the import.
// A line that does not read (see ExtraiCoditeQtdeCustoun) is refused, with its number in the file
// in the report, and the import goes on; a line of nothing but blanks and ";" is passed over.
// progresso(i, n) follows each of the n lines. resultado is filled as the lines go: when an item's
// save fails, its exception goes on with the row left in edit, and resultado then holds the lines
// applied before it and a last report line that names the line that stopped the import.
void ImportaLinhasCsv(const QStringList& linhas, TMemTable& itens,
    const std::function<void(qsizetype, qsizetype)>& progresso, TResultadoImportacao& resultado);
TResultadoImportacao ImportaLinhasCsv(
    const QStringList& linhas, TMemTable& itens, const std::function<void(qsizetype, qsizetype)>& progresso);

// The message that closes an import: the lines read and what came of them, naming the first items
// with a grid left out, and pointing to the report (at caminhoRelatorio) when lines were refused.
QString MensagemImportacao(const TResultadoImportacao& resultado, const QString& caminhoRelatorio);

// Text to the computer's ANSI code page (the system's on Windows, Windows-1252 elsewhere). A
// character the code page cannot hold becomes its plain letters when it has them (ő → o,
// ﬁ → fi, a narrow no-break space → a blank) and "?" otherwise.
QByteArray CodificaAnsi(const QString& texto);
// A file's bytes as text: a UTF-8 or UTF-16 (LE, BE) byte-order mark selects that encoding,
// without one the ANSI code page is used.
QString DecodificaTexto(const QByteArray& bytes);
// Lines ended by CR LF, LF or CR; a break at the very end does not start another line.
QStringList DivideLinhas(const QString& texto);

// The whole file as lines. Throws EZelvo when it cannot be read.
QStringList LeLinhasArquivo(const QString& caminho);
// Replaces the file with the lines, each ended by CR LF, in the ANSI code page. Throws EZelvo when
// it cannot be written; an existing file then stays as it was.
void GravaLinhasAnsi(const QString& caminho, const QStringList& linhas);
// The same for a text whose lines already end in CR LF.
void GravaTextoAnsi(const QString& caminho, const QString& texto);

// Folder of the import report "log.txt": pastaPrograma when a file can be created in it, otherwise
// the user's data folder (QStandardPaths::AppDataLocation), created when missing.
QString PastaRelatorioImportacao(const QString& pastaPrograma);
// The same for the executable's folder, or for the folder a test put in its place.
QString PastaRelatorioImportacao();
// Tests: the folder that stands for the executable's; empty text goes back to the real one.
void DefinePastaRelatorioImportacao(const QString& pasta);
