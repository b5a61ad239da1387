// The item list written to a ";"-separated file, and counted quantities and costs read back from one:
// the plain reading and writing, with no window (the workspace's commands are in UPrincipalCsv).
#include "count/UCsv.h"

#include "common/UErros.h"
#include "common/URegional.h"
#include "data/UMemTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QStringBuilder>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The files travel between this program and spreadsheets on Windows machines, so off Windows they
// are written and read in the Brazilian Windows code page. A Qt built without the named code pages
// gets Latin-1, which holds the same letters and lacks only a few signs such as €.
// The converters stay where they were made: a moved one loses track of its conversion errors.
std::unique_ptr<QStringEncoder> CodificadorAnsi()
{
#ifdef Q_OS_WIN
    return std::make_unique<QStringEncoder>(QStringConverter::System);
#else
    auto codificador = std::make_unique<QStringEncoder>("windows-1252");
    if (!codificador->isValid())
        codificador = std::make_unique<QStringEncoder>(QStringConverter::Latin1);
    return codificador;
#endif
}

std::unique_ptr<QStringDecoder> DecodificadorAnsi()
{
#ifdef Q_OS_WIN
    return std::make_unique<QStringDecoder>(QStringConverter::System);
#else
    auto decodificador = std::make_unique<QStringDecoder>("windows-1252");
    if (!decodificador->isValid())
        decodificador = std::make_unique<QStringDecoder>(QStringConverter::Latin1);
    return decodificador;
#endif
}

// The code page's single bytes whose character comes back to the same byte, taken from the
// converters themselves: a text made only of those converts byte by byte, with no call into ICU
// per text (one per line of an export was most of its time). Anything else goes through the
// converters, so what they do with it (the replacements of CodificaAnsi included) stays theirs.
class TTabelaAnsi
{
public:
    static const TTabelaAnsi& Instancia()
    {
        static const TTabelaAnsi tabela;
        return tabela;
    }

    // False, with saida undefined, when some character is not in the table.
    bool Codifica(QStringView texto, QByteArray& saida) const
    {
        saida.resize(texto.size());
        char* destino = saida.data();
        for (const QChar qc : texto) {
            const char16_t c = qc.unicode();
            int byte = -1;
            if (c < 0x100) {
                byte = FByteDoLatin[c];
            } else {
                const auto achado = std::lower_bound(FOutros.cbegin(), FOutros.cend(), c,
                    [](const std::pair<char16_t, uchar>& par, char16_t valor) { return par.first < valor; });
                if (achado != FOutros.cend() && achado->first == c)
                    byte = achado->second;
            }
            if (byte < 0)
                return false;
            *destino++ = char(byte);
        }
        return true;
    }

    bool Decodifica(QByteArrayView bytes, QString& saida) const
    {
        saida.resize(bytes.size());
        char16_t* destino = reinterpret_cast<char16_t*>(saida.data());
        for (const char b : bytes) {
            const char16_t c = FCaractereDoByte[uchar(b)];
            if (c == kSemCaractere)
                return false;
            *destino++ = c;
        }
        return true;
    }

private:
    static constexpr char16_t kSemCaractere = 0xFFFF; // not a character: no code page yields it

    std::array<int16_t, 256> FByteDoLatin;
    std::vector<std::pair<char16_t, uchar>> FOutros; // characters above U+00FF, in order
    std::array<char16_t, 256> FCaractereDoByte;

    TTabelaAnsi()
    {
        FByteDoLatin.fill(-1);
        FCaractereDoByte.fill(kSemCaractere);
        QByteArray todos(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            todos[b] = char(b);
        // Every byte at once, which is what a single-byte code page allows; byte by byte otherwise.
        auto decodificador = DecodificadorAnsi();
        const QString caracteres = decodificador->decode(todos);
        if (!decodificador->hasError() && caracteres.size() == 256) {
            auto codificador = CodificadorAnsi();
            if (codificador->encode(caracteres) == todos && !codificador->hasError()) {
                for (int b = 0; b < 256; ++b)
                    Registra(uchar(b), caracteres.at(b).unicode());
                Ordena();
                return;
            }
        }
        // A converter that met an error keeps saying so: a new one for the next byte then.
        decodificador = DecodificadorAnsi();
        auto codificador = CodificadorAnsi();
        for (int b = 0; b < 256; ++b) {
            const QString um = decodificador->decode(todos.mid(b, 1));
            const bool decodificou = !decodificador->hasError() && um.size() == 1;
            if (decodificador->hasError())
                decodificador = DecodificadorAnsi();
            if (!decodificou || um.front().unicode() == kSemCaractere)
                continue;
            const QByteArray volta = codificador->encode(um);
            if (!codificador->hasError() && volta == todos.mid(b, 1))
                Registra(uchar(b), um.front().unicode());
            if (codificador->hasError())
                codificador = CodificadorAnsi();
        }
        Ordena();
    }

    void Registra(uchar byte, char16_t c)
    {
        if (c == kSemCaractere)
            return;
        FCaractereDoByte[byte] = c;
        if (c < 0x100)
            FByteDoLatin[c] = byte;
        else
            FOutros.emplace_back(c, byte);
    }

    void Ordena() { std::sort(FOutros.begin(), FOutros.end()); }
};

// Whether the code page holds these characters: they must come back unchanged from a round trip.
class TRepertorioAnsi
{
public:
    bool Contem(QStringView texto)
    {
        if (texto.size() == 1 && texto.front().unicode() < 0x80)
            return true;
        const QString chave = texto.toString();
        const auto achado = FConhecidos.constFind(chave);
        if (achado != FConhecidos.cend())
            return *achado;
        const auto codificador = CodificadorAnsi();
        const QByteArray bytes = codificador->encode(texto);
        const auto decodificador = DecodificadorAnsi();
        const QString volta = decodificador->decode(bytes);
        const bool contem = !codificador->hasError() && !decodificador->hasError() && volta == texto;
        FConhecidos.insert(chave, contem);
        return contem;
    }

private:
    QHash<QString, bool> FConhecidos;
};

// What stands in the code page for a character it cannot hold: its compatibility decomposition
// without accents when the code page holds all of that, "?" otherwise.
QString Substituto(QStringView caractere, TRepertorioAnsi& repertorio)
{
    QString base;
    for (const QChar c : caractere.toString().normalized(QString::NormalizationForm_KD)) {
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_SpacingCombining
            && c.category() != QChar::Mark_Enclosing)
            base += c;
    }
    if (base.isEmpty())
        return QStringLiteral("?");
    for (const QChar c : base) {
        if (!repertorio.Contem(QStringView(&c, 1)))
            return QStringLiteral("?");
    }
    return base;
}

// The text with every character the code page cannot hold replaced, one code point at a time.
QString SoComCaracteresAnsi(const QString& texto)
{
    TRepertorioAnsi repertorio;
    QString saida;
    saida.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const qsizetype tamanho
            = texto.at(i).isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QStringView caractere = QStringView(texto).mid(i, tamanho);
        saida += repertorio.Contem(caractere) ? caractere.toString() : Substituto(caractere, repertorio);
        i += tamanho - 1;
    }
    return saida;
}

// A text field as the file can carry it: no separator and no line break inside.
QString CampoDeTexto(QString texto)
{
    // Nearly every name and bar code is clean: it goes out shared, with no copy made.
    const auto limpo = [&texto] {
        for (const QChar c : std::as_const(texto))
            if (c == u';' || c == u'\r' || c == u'\n')
                return false;
        return true;
    };
    if (limpo())
        return texto;
    texto.remove(u';');
    texto.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    texto.replace(u'\r', u' ');
    texto.replace(u'\n', u' ');
    return texto;
}

QString SemSeparadorDeMilhar(const QString& texto)
{
    const TFormatoRegional& f = FormatoRegional();
    if (f.ThousandSeparator == f.DecimalSeparator)
        return texto;
    return QString(texto).remove(f.ThousandSeparator);
}

bool SoSeparadores(QStringView linha)
{
    for (const QChar c : linha)
        if (c != u';' && !c.isSpace())
            return false;
    return true;
}

// "1 linha lida", "2 linhas lidas"; nenhum for 0 when given.
QString Quantos(qsizetype n, const QString& singular, const QString& plural, const QString& nenhum = {})
{
    if (n == 0 && !nenhum.isEmpty())
        return nenhum;
    return QString::number(n) + u' ' + (n == 1 ? singular : plural);
}

// One item's fields, as LinhaCsv describes them, added to the end of texto.
void AcrescentaCamposCsv(QString& texto, qint64 codigo, const QString& nome, const QString& barras,
    std::optional<double> quantidade, double custounitario)
{
    texto += QString::number(codigo);
    texto += u';';
    texto += CampoDeTexto(nome);
    texto += u';';
    texto += CampoDeTexto(barras);
    texto += u';';
    if (quantidade)
        texto += FloatToStr(*quantidade);
    texto += u';';
    texto += FormatFloat(QStringLiteral("###,##0.00"), custounitario);
}

QString& PastaProgramaDefinida()
{
    static QString pasta;
    return pasta;
}

} // namespace

QString LinhaCsv(
    qint64 codigo, const QString& nome, const QString& barras, std::optional<double> quantidade, double custounitario)
{
    QString linha;
    AcrescentaCamposCsv(linha, codigo, nome, barras, quantidade, custounitario);
    return linha;
}

void AcrescentaLinhaCsv(QString& texto, qint64 codigo, const QString& nome, const QString& barras,
    std::optional<double> quantidade, double custounitario)
{
    AcrescentaCamposCsv(texto, codigo, nome, barras, quantidade, custounitario);
    texto += QLatin1StringView("\r\n");
}

void ExtraiCoditeQtdeCustoun(const QString& s, qint32& codite, double& qtde, double& custounit)
{
    // The fields are read where they stand in the line; a copy is made only to take thousands
    // separators out, or to name a field that does not read in its error.
    const TFormatoRegional& f = FormatoRegional();
    const bool temMilhar = f.ThousandSeparator != f.DecimalSeparator;
    const auto numero = [&](QStringView campo, double& valor) {
        if (temMilhar && campo.contains(f.ThousandSeparator))
            return TryStrToFloat(SemSeparadorDeMilhar(campo.toString()), valor);
        return TryStrToFloat(campo, valor);
    };
    codite = 0;
    qtde = 0;
    custounit = 0;
    int iCampo = 1;
    qsizetype inicio = 0;
    const QStringView linha(s);
    for (qsizetype i = 0; i < linha.size(); ++i) {
        if (linha.at(i) != u';')
            continue;
        const QStringView campo = linha.mid(inicio, i - inicio);
        if (iCampo == 1) {
            int valor = 0;
            codite = TryStrToInt(campo, valor) ? valor : StrToInt(campo.toString());
        } else if (iCampo == 4) {
            if (!numero(campo, qtde))
                qtde = 0;
        } else if (iCampo == 5) {
            if (!numero(campo, custounit))
                custounit = 0;
        }
        ++iCampo;
        inicio = i + 1;
    }
    if (custounit == 0) {
        double valor = 0;
        custounit = numero(linha.mid(inicio), valor) ? valor : StrToFloat(SemSeparadorDeMilhar(s.mid(inicio)));
    }
}

QByteArray CodificaAnsi(const QString& texto)
{
    QByteArray direto;
    if (TTabelaAnsi::Instancia().Codifica(texto, direto))
        return direto;
    const auto codificador = CodificadorAnsi();
    const QByteArray bytes = codificador->encode(texto);
    if (!codificador->hasError())
        return bytes;
    const auto limpo = CodificadorAnsi();
    return limpo->encode(SoComCaracteresAnsi(texto));
}

QString DecodificaTexto(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder utf8(QStringConverter::Utf8);
        return utf8.decode(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringConverter::Utf16LE);
        return utf16.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringConverter::Utf16BE);
        return utf16.decode(bytes.mid(2));
    }
    QString direto;
    if (TTabelaAnsi::Instancia().Decodifica(bytes, direto))
        return direto;
    const auto ansi = DecodificadorAnsi();
    return ansi->decode(bytes);
}

QStringList DivideLinhas(const QString& texto)
{
    QStringList linhas;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        linhas.append(texto.mid(inicio, i - inicio));
        if (c == u'\r' && i + 1 < texto.size() && texto.at(i + 1) == u'\n')
            ++i;
        inicio = i + 1;
    }
    if (inicio < texto.size())
        linhas.append(texto.mid(inicio));
    return linhas;
}

QStringList LeLinhasArquivo(const QString& caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EZelvo(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                         .arg(QDir::toNativeSeparators(caminho), arquivo.errorString()));
    const QByteArray bytes = arquivo.readAll();
    if (arquivo.error() != QFileDevice::NoError)
        throw EZelvo(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                         .arg(QDir::toNativeSeparators(caminho), arquivo.errorString()));
    return DivideLinhas(DecodificaTexto(bytes));
}

void GravaLinhasAnsi(const QString& caminho, const QStringList& linhas)
{
    qsizetype tamanho = 0;
    for (const QString& linha : linhas)
        tamanho += linha.size() + 2;
    QString texto;
    texto.reserve(tamanho);
    for (const QString& linha : linhas) {
        texto += linha;
        texto += QLatin1StringView("\r\n");
    }
    GravaTextoAnsi(caminho, texto);
}

void GravaTextoAnsi(const QString& caminho, const QString& texto)
{
    const QByteArray bytes = CodificaAnsi(texto);
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size() || !arquivo.commit())
        throw EZelvo(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                         .arg(QDir::toNativeSeparators(caminho), arquivo.errorString()));
}

QString PastaRelatorioImportacao(const QString& pastaPrograma)
{
    // Asking the file system is the one answer that holds everywhere (access lists, read-only
    // mounts, a program folder under Program Files).
    QTemporaryFile sonda(QDir(pastaPrograma).filePath(QStringLiteral("zelvo-XXXXXX.tmp")));
    if (!pastaPrograma.isEmpty() && sonda.open())
        return pastaPrograma;
    const QString dados = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dados);
    return dados;
}

QString PastaRelatorioImportacao()
{
    const QString& definida = PastaProgramaDefinida();
    return PastaRelatorioImportacao(definida.isEmpty() ? QCoreApplication::applicationDirPath() : definida);
}

void DefinePastaRelatorioImportacao(const QString& pasta)
{
    PastaProgramaDefinida() = pasta;
}

void ImportaLinhasCsv(const QStringList& linhas, TMemTable& itens,
    const std::function<void(qsizetype, qsizetype)>& progresso, TResultadoImportacao& resultado)
{
    itens.SetIndexFieldNames(QStringLiteral("codigo"));
    // A grid search narrows what the user sees, not what the file counts: an item it hides is
    // still found and updated. The search is back afterwards.
    TFiltroSuspenso semPesquisa(&itens);
    TMemField* nome = itens.FieldByName(QStringLiteral("nome"));
    TMemField* quantidade = itens.FieldByName(QStringLiteral("quantidade"));
    TMemField* custounitario = itens.FieldByName(QStringLiteral("custounitario"));
    QSet<qint32> atualizados, naoEncontrados, comGrade;
    // One list for every look-up, the code replaced in it: not one made and freed per line.
    QVariantList chave { 0 };
    const qsizetype n = linhas.size() - 1;
    for (qsizetype i = 1; i <= n; ++i) {
        const QString& linha = linhas.at(i);
        // Hand-edited files often end in an empty line, and a spreadsheet writes a row it once
        // held as bare separators: neither is a line of the count.
        if (SoSeparadores(linha)) {
            progresso(i, n);
            continue;
        }
        ++resultado.Lidas;
        const qsizetype numero = i + 1; // as an editor numbers it, the header being the first
        qint32 codite = 0;
        double qtde = 0;
        double custounit = 0;
        try {
            ExtraiCoditeQtdeCustoun(linha, codite, qtde, custounit);
        } catch (const EConversao& e) {
            ++resultado.Recusadas;
            resultado.Relatorio.append(QStringLiteral("Linha %1 recusada: %2").arg(numero).arg(e.Mensagem()));
            progresso(i, n);
            continue;
        }
        chave[0] = codite;
        if (!itens.FindKey(chave)) {
            naoEncontrados.insert(codite);
        } else if (quantidade->ReadOnly()) {
            resultado.Relatorio.append(
                QStringLiteral("A quantidade do item: ") % QString::number(codite) % QStringLiteral(" tá readonly"));
            if (!comGrade.contains(codite)) {
                comGrade.insert(codite);
                resultado.ComGrade.append({ codite, nome->AsString() });
            }
        } else {
            try {
                itens.Edit();
                quantidade->SetAsFloat(qtde);
                custounitario->SetAsFloat(custounit);
                itens.Post();
            } catch (const std::exception& e) {
                // The lines before this one were applied and sent: the report says so, and where
                // the import stopped.
                resultado.Relatorio.append(
                    QStringLiteral("Linha %1: importação interrompida, o item %2 não foi gravado: %3")
                        .arg(numero)
                        .arg(codite)
                        .arg(MensagemDe(e).simplified()));
                throw;
            }
            resultado.Relatorio.append(QStringLiteral("Atualizei o item: ") % QString::number(codite));
            atualizados.insert(codite);
        }
        resultado.Atualizados = atualizados.size();
        resultado.NaoEncontrados = naoEncontrados.size();
        progresso(i, n);
    }
}

TResultadoImportacao ImportaLinhasCsv(
    const QStringList& linhas, TMemTable& itens, const std::function<void(qsizetype, qsizetype)>& progresso)
{
    TResultadoImportacao resultado;
    ImportaLinhasCsv(linhas, itens, progresso, resultado);
    return resultado;
}

QString MensagemImportacao(const TResultadoImportacao& r, const QString& caminhoRelatorio)
{
    QStringList partes { QStringLiteral("Importação concluída.") };
    partes << Quantos(
        r.Lidas, QStringLiteral("linha lida"), QStringLiteral("linhas lidas"), QStringLiteral("Nenhuma linha lida"));
    partes << Quantos(r.Atualizados, QStringLiteral("item atualizado"), QStringLiteral("itens atualizados"),
        QStringLiteral("Nenhum item atualizado"));
    if (r.NaoEncontrados > 0)
        partes << Quantos(r.NaoEncontrados, QStringLiteral("código não encontrado na contagem"),
            QStringLiteral("códigos não encontrados na contagem"));
    if (!r.ComGrade.isEmpty()) {
        constexpr qsizetype kNomeados = 5;
        const qsizetype total = r.ComGrade.size();
        QStringList nomes;
        for (qsizetype i = 0; i < qMin(total, kNomeados); ++i)
            nomes << QString::number(r.ComGrade[i].Codigo) + QStringLiteral(" - ") + r.ComGrade[i].Nome.simplified();
        if (total > kNomeados)
            nomes.last() += QStringLiteral(" e mais ") + QString::number(total - kNomeados);
        partes << Quantos(total, QStringLiteral("item com grade deixado de fora (a quantidade dele vem das variações)"),
                      QStringLiteral("itens com grade deixados de fora (a quantidade deles vem das variações)"))
                + QStringLiteral(": ") + nomes.join(QStringLiteral(", "));
    }
    if (r.Recusadas > 0)
        partes << Quantos(r.Recusadas, QStringLiteral("linha recusada"), QStringLiteral("linhas recusadas"))
                + QStringLiteral(": veja o relatório em ") + QDir::toNativeSeparators(caminhoRelatorio);
    return partes.join(QStringLiteral("\r\n"));
}
