/*
 * Converts between numbers, dates and times and their text in the user's regional format, and
 * formats numbers for JSON. A TFormatoRegional built from a QLocale is kept as shared state that
 * every conversion reads and that tests may replace; its short date is forced to four-digit years
 * and its long time loses its zone. Date and time texts are written by QLocale and read back by
 * TLeitor, which walks the same format split into pieces by DivideFormato. Numbers are written
 * through TDecimal, the decimal digits std::to_chars gives, which FormatoGeral, Escalado and
 * FormatFloat lay out on stack buffers. Numbers are read through LeNumero and TryStrToInt.
 */
#include "common/URegional.h"

#include "common/UErros.h"

#include <QList>
#include <QVarLengthArray>

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// --- date and time format texts --------------------------------------------------------------

// One piece of a Qt date/time format text: a run of one field letter ('a' stands for the AM/PM
// marker) or literal text. Bruto keeps the piece as written (quotes included) so that a changed
// list of pieces can be joined back into a format text.
struct TPedaco {
    QChar Letra; // null for literal text
    qsizetype Tamanho = 0;
    QString Bruto;
    QString Texto; // literal text without its quotes
};

// Only these letters start a field piece. 'a' and 'A' are handled apart, and any other character,
// letters included, is literal text.
bool LetraDeCampo(QChar c)
{
    return QStringView(u"dMyhHmszt").contains(c);
}

// Adjacent literal characters and quoted runs merge into one literal piece, while each run of one
// field letter becomes its own piece: "dd/MM/yy" gives d×2, "/", M×2, "/", y×2.
QList<TPedaco> DivideFormato(const QString& formato)
{
    QList<TPedaco> pedacos;
    auto literal = [&pedacos](const QString& bruto, const QString& texto) {
        if (pedacos.isEmpty() || !pedacos.last().Letra.isNull())
            pedacos.append(TPedaco{});
        pedacos.last().Bruto += bruto;
        pedacos.last().Texto += texto;
    };
    const qsizetype n = formato.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = formato.at(i);
        // Quoted text: a doubled apostrophe stands for one apostrophe, outside quotes and inside
        // them alike. A quote that is never closed takes the rest of the format.
        if (c == u'\'') {
            qsizetype j = i + 1;
            QString texto;
            if (j < n && formato.at(j) == u'\'') {
                literal(QStringLiteral("''"), QStringLiteral("'"));
                i = j + 1;
                continue;
            }
            while (j < n) {
                if (formato.at(j) == u'\'') {
                    if (j + 1 < n && formato.at(j + 1) == u'\'') {
                        texto += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                texto += formato.at(j++);
            }
            // fim includes the closing quote when there is one. When there is none, j is n and fim
            // stops at the end of the format.
            const qsizetype fim = qMin(j + 1, n);
            literal(formato.mid(i, fim - i), texto);
            i = fim;
        } else if (LetraDeCampo(c)) {
            qsizetype j = i;
            while (j < n && formato.at(j) == c)
                ++j;
            pedacos.append(TPedaco{c, j - i, formato.mid(i, j - i), {}});
            i = j;
        } else if (c == u'a' || c == u'A') {
            const bool duplo = i + 1 < n && (formato.at(i + 1) == u'p' || formato.at(i + 1) == u'P');
            const qsizetype tamanho = duplo ? 2 : 1;
            pedacos.append(TPedaco{QChar(u'a'), tamanho, formato.mid(i, tamanho), {}});
            i += tamanho;
        } else {
            literal(QString(c), QString(c));
            ++i;
        }
    }
    return pedacos;
}

// The Bruto of every piece is joined, rewritten or not, so untouched pieces keep their quotes
// exactly as written.
QString JuntaFormato(const QList<TPedaco>& pedacos)
{
    QString formato;
    for (const TPedaco& p : pedacos)
        formato += p.Bruto;
    return formato;
}

// Blanks at one end of a literal piece; quoted blanks are kept, they were asked for.
void TiraBrancos(TPedaco& p, bool doFim)
{
    auto tira = [doFim](QString& s) {
        if (doFim) {
            while (!s.isEmpty() && s.back().isSpace())
                s.chop(1);
        } else {
            while (!s.isEmpty() && s.front().isSpace())
                s.remove(0, 1);
        }
    };
    // Only Bruto is trimmed, and Texto is rebuilt from it by dropping apostrophes. Trimming stops
    // at a quote, which is not a blank, so blanks inside quotes stay.
    tira(p.Bruto);
    p.Texto = p.Bruto;
    p.Texto.remove(u'\'');
}

void TiraLiteraisVazios(QList<TPedaco>& pedacos)
{
    pedacos.removeIf([](const TPedaco& p) { return p.Letra.isNull() && p.Bruto.isEmpty(); });
}

// Two-digit years would read back in the wrong century, and a count is known by its date text.
QString DataQuatroDigitos(const QString& formato)
{
    // Any run of year letters other than four becomes yyyy, so "dd/MM/yy" becomes "dd/MM/yyyy".
    QList<TPedaco> pedacos = DivideFormato(formato);
    for (TPedaco& p : pedacos) {
        if (p.Letra == u'y' && p.Tamanho != 4) {
            p.Tamanho = 4;
            p.Bruto = QStringLiteral("yyyy");
        }
    }
    return JuntaFormato(pedacos);
}

// The long time without its time zone: the date-time texts are wall-clock values.
QString HoraSemFuso(const QString& formato)
{
    // Each zone piece is removed together with the blanks that joined it: "HH:mm:ss t" loses " t"
    // and becomes "HH:mm:ss". The blanks before the zone are taken when there are any; otherwise
    // those after it are.
    QList<TPedaco> pedacos = DivideFormato(formato);
    for (qsizetype i = 0; i < pedacos.size();) {
        if (pedacos.at(i).Letra != u't') {
            ++i;
            continue;
        }
        const bool brancoAntes = i > 0 && pedacos.at(i - 1).Letra.isNull() && !pedacos.at(i - 1).Bruto.isEmpty()
            && pedacos.at(i - 1).Bruto.back().isSpace();
        if (brancoAntes)
            TiraBrancos(pedacos[i - 1], true);
        else if (i + 1 < pedacos.size() && pedacos.at(i + 1).Letra.isNull())
            TiraBrancos(pedacos[i + 1], false);
        pedacos.removeAt(i);
    }
    // Removing a zone at either end can leave blanks at the ends of the format. They are trimmed
    // here, and pieces left empty are dropped.
    if (!pedacos.isEmpty() && pedacos.first().Letra.isNull())
        TiraBrancos(pedacos.first(), false);
    if (!pedacos.isEmpty() && pedacos.last().Letra.isNull())
        TiraBrancos(pedacos.last(), true);
    TiraLiteraisVazios(pedacos);
    return JuntaFormato(pedacos);
}

// The same time format without its seconds (and the separator in front of them), for a time
// typed as hours and minutes.
QList<TPedaco> SemSegundos(QList<TPedaco> pedacos)
{
    // Only the first seconds piece is removed, with the literal just before it. So "HH:mm:ss"
    // becomes "HH:mm", and "14:30" can be read.
    for (qsizetype i = 0; i < pedacos.size(); ++i) {
        if (pedacos.at(i).Letra != u's')
            continue;
        pedacos.removeAt(i);
        if (i > 0 && pedacos.at(i - 1).Letra.isNull())
            pedacos.removeAt(i - 1);
        return pedacos;
    }
    // A format without seconds gives an empty list, which LeHora skips, since the full format is
    // then already the short one.
    return {};
}

// --- reading dates and times -----------------------------------------------------------------

struct TCampos {
    int Dia = -1;
    int Mes = -1;
    int Ano = -1;
    int Hora = -1;
    int Minuto = -1;
    // Seconds and milliseconds start at 0 so that a time read without them is still whole; the
    // other fields start at -1 until read.
    int Segundo = 0;
    int Milissegundo = 0;
    int AmPm = 0; // 0 none typed, 1 AM, 2 PM
    // Set when the hour was read with 'h'. Only then does an AM/PM marker change the hour.
    bool Hora12 = false;
};

// Reads a text piece by piece against a split format, moving Posicao forward. It holds a view of
// the text and a reference to the locale, so both must outlive it.
class TLeitor {
public:
    TLeitor(QStringView texto, const QLocale& locale)
        : FTexto(texto)
        , FLocale(locale)
    {
    }

    // Left wherever reading stopped, even after a failure. LeHora sets it back before each try.
    qsizetype Posicao = 0;

    bool NoFim() const { return Posicao >= FTexto.size(); }

    qsizetype PulaBrancos()
    {
        const qsizetype inicio = Posicao;
        while (!NoFim() && FTexto.at(Posicao).isSpace())
            ++Posicao;
        return Posicao - inicio;
    }

    // Reads from minimo to maximo digits and stops at the first non-digit; fewer than minimo fails
    // without touching valor. With 1 and 2, "7/" reads 7, and "123" reads 12 and leaves the 3.
    bool Numero(int minimo, int maximo, int& valor, int* lidos = nullptr)
    {
        int n = 0;
        int v = 0;
        while (n < maximo && !NoFim() && FTexto.at(Posicao).isDigit()) {
            v = v * 10 + FTexto.at(Posicao).digitValue();
            ++Posicao;
            ++n;
        }
        if (n < minimo)
            return false;
        valor = v;
        if (lidos)
            *lidos = n;
        return true;
    }

    // The longest of the candidates that the text continues with, ignoring case; its index or -1.
    int Palavra(const QStringList& candidatos)
    {
        int melhor = -1;
        qsizetype tamanho = 0;
        // Each candidate is compared in full against the rest of the text. When several match, the
        // longest wins, so a short name that starts a longer one never cuts it off.
        const QStringView resto = FTexto.mid(Posicao);
        for (int i = 0; i < candidatos.size(); ++i) {
            const QString& c = candidatos.at(i);
            if (!c.isEmpty() && c.size() > tamanho && resto.startsWith(c, Qt::CaseInsensitive)) {
                melhor = i;
                tamanho = c.size();
            }
        }
        // Posicao moves by the length of the match, which is zero when nothing matched.
        Posicao += tamanho;
        return melhor;
    }

    // Letters compare case-folded. A blank in the format takes any run of blanks in the text,
    // including none.
    bool Literal(const QString& texto)
    {
        for (const QChar c : texto) {
            if (c.isSpace()) {
                PulaBrancos(); // "2:30PM" and "2:30 PM" both read
                continue;
            }
            if (NoFim() || FTexto.at(Posicao).toCaseFolded() != c.toCaseFolded())
                return false;
            ++Posicao;
        }
        return true;
    }

    bool Campos(const QList<TPedaco>& pedacos, TCampos& campos)
    {
        for (const TPedaco& p : pedacos) {
            if (!Pedaco(p, campos))
                return false;
        }
        return true;
    }

private:
    QStringView FTexto;
    const QLocale& FLocale;

    // Each name is followed by its standalone form, so index i belongs to number i/2+1. Three
    // letters mean short names; more letters mean long ones.
    QStringList Nomes(bool meses, int tamanho)
    {
        QStringList nomes;
        const QLocale::FormatType tipo = tamanho == 3 ? QLocale::ShortFormat : QLocale::LongFormat;
        for (int i = 1; i <= (meses ? 12 : 7); ++i) {
            nomes << (meses ? FLocale.monthName(i, tipo) : FLocale.dayName(i, tipo));
            nomes << (meses ? FLocale.standaloneMonthName(i, tipo) : FLocale.standaloneDayName(i, tipo));
        }
        return nomes;
    }

    bool Pedaco(const TPedaco& p, TCampos& c)
    {
        const char16_t letra = p.Letra.unicode();
        switch (letra) {
        case 0:
            return Literal(p.Texto);
        case u'd':
            // A weekday name is only checked for its presence; it sets no field.
            if (p.Tamanho >= 3)
                return Palavra(Nomes(false, p.Tamanho)) >= 0;
            return Numero(1, 2, c.Dia);
        case u'M':
            if (p.Tamanho >= 3) {
                const int i = Palavra(Nomes(true, p.Tamanho));
                // With the interleaved list, a match at index 4 or 5 is month 3.
                c.Mes = i / 2 + 1;
                return i >= 0;
            }
            return Numero(1, 2, c.Mes);
        case u'y':
            // Exactly four digits, because DoLocale forces every short date format to yyyy.
            return Numero(4, 4, c.Ano);
        case u'h':
        case u'H':
            c.Hora12 = letra == u'h';
            return Numero(1, 2, c.Hora);
        case u'm':
            return Numero(1, 2, c.Minuto);
        case u's':
            return Numero(1, 2, c.Segundo);
        case u'z': {
            int lidos = 0;
            if (!Numero(1, 3, c.Milissegundo, &lidos))
                return false;
            // Milliseconds are scaled by the number of digits read: "5" gives 500, "05" gives 50
            // and "123" gives 123.
            for (; lidos < 3; ++lidos)
                c.Milissegundo *= 10;
            return true;
        }
        case u'a': {
            // A person may leave the marker out and type the hour from 0 to 23.
            const int i = Palavra({FLocale.amText(), FLocale.pmText(), QStringLiteral("AM"), QStringLiteral("PM")});
            // amText and "AM" sit at even indices and pmText and "PM" at odd ones, so i%2+1 gives
            // 1 for AM and 2 for PM. Finding no marker still succeeds.
            if (i >= 0)
                c.AmPm = i % 2 + 1;
            return true;
        }
        default: // a time zone in a format defined by hand: nothing to read
            return true;
        }
    }
};

QDate DataDosCampos(const TCampos& c)
{
    return QDate(c.Ano, c.Mes, c.Dia);
}

QTime HoraDosCampos(const TCampos& c)
{
    int hora = c.Hora;
    // A marker applies only to a 12-hour field and needs an hour from 1 to 12: 12 AM becomes 0, 12
    // PM stays 12 and 1 PM becomes 13. Without a marker, the hour is taken as typed.
    if (c.AmPm != 0 && c.Hora12) {
        if (hora < 1 || hora > 12)
            return {};
        hora = hora % 12 + (c.AmPm == 2 ? 12 : 0);
    }
    return QTime(hora, c.Minuto, c.Segundo, c.Milissegundo);
}

// Reads the date at the start of the text; true when it reads and the date exists.
bool LeData(TLeitor& leitor, const TFormatoRegional& f, QDate& data)
{
    TCampos campos;
    // The date must stand at the start of the text; whatever follows it is left for the caller.
    if (!leitor.Campos(DivideFormato(f.ShortDateFormat), campos))
        return false;
    data = DataDosCampos(campos);
    // QDate checks the combination, so 31/02 is read but fails here.
    return data.isValid();
}

bool LeHora(TLeitor& leitor, const TFormatoRegional& f, QTime& hora)
{
    const QList<TPedaco> completo = DivideFormato(f.LongTimeFormat);
    const qsizetype inicio = leitor.Posicao;
    // The full long time is tried first, then the same format without seconds, each from the same
    // start. A try counts only if it reaches the end of the text.
    for (const QList<TPedaco>& pedacos : {completo, SemSegundos(completo)}) {
        if (pedacos.isEmpty())
            continue;
        leitor.Posicao = inicio;
        TCampos campos;
        if (leitor.Campos(pedacos, campos) && leitor.NoFim()) {
            hora = HoraDosCampos(campos);
            // A format that matched but gives an impossible time, such as 25:00, ends the search
            // as a failure.
            return hora.isValid();
        }
    }
    return false;
}

// --- numbers -----------------------------------------------------------------------------------

// A non-negative decimal value: Digitos[0].Digitos[1...] × 10^Expoente, no trailing zeros. Every
// number of a grid or a file passes here, so the digits stay on the stack.
struct TDecimal {
    std::array<char, 32> Digitos{};
    int Tamanho = 0;
    int Expoente = 0;

    QLatin1StringView Texto() const { return QLatin1StringView(Digitos.data(), Tamanho); }
};

// precisao 0: the shortest text that reads back as the same double.
TDecimal Decimal(double valor, int precisao)
{
    // In scientific form, to_chars gives one digit, a point, the other digits, then e and the
    // exponent. 1234.5 with precisao 15 gives "1.23450000000000e+03", which becomes digits 12345
    // and exponent 3. The sign is dropped, and callers add it.
    std::array<char, 64> buf{};
    const double v = std::fabs(valor);
    const auto r = precisao > 0
        ? std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific, precisao - 1)
        : std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific);
    TDecimal d;
    const char* p = buf.data();
    for (; p < r.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            d.Digitos[size_t(d.Tamanho++)] = *p;
    }
    // Steps over the 'e'; the exponent's sign and digits follow it.
    ++p; // 'e'
    const bool negativo = p < r.ptr && *p == '-';
    if (p < r.ptr && (*p == '-' || *p == '+'))
        ++p;
    for (; p < r.ptr; ++p)
        d.Expoente = d.Expoente * 10 + (*p - '0');
    if (negativo)
        d.Expoente = -d.Expoente;
    // Trailing zeros go but one digit always stays, so zero becomes the single digit 0 with
    // exponent 0.
    while (d.Tamanho > 1 && d.Digitos[size_t(d.Tamanho - 1)] == '0')
        --d.Tamanho;
    return d;
}

QString NaoFinito(double valor)
{
    if (std::isnan(valor))
        return QStringLiteral("NAN");
    return valor < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Characters put together on the stack and turned into one QString at the end.
using TTextoCurto = QVarLengthArray<char16_t, 64>;

void Acrescenta(TTextoCurto& texto, QLatin1StringView ascii)
{
    for (const char c : ascii)
        texto.append(char16_t(uchar(c)));
}

void Acrescenta(TTextoCurto& texto, QStringView trecho)
{
    texto.append(trecho.utf16(), trecho.size());
}

void Repete(TTextoCurto& texto, char16_t c, qsizetype vezes)
{
    for (qsizetype i = 0; i < vezes; ++i)
        texto.append(c);
}

// Copies the stack characters into the QString, the only heap use in building a formatted number.
QString ComoTexto(const TTextoCurto& texto)
{
    return QString(reinterpret_cast<const QChar*>(texto.constData()), texto.size());
}

// Writes up to 15 significant digits with the given separator and no grouping. Exponents from -5
// to 14 are written out in full; the others use E notation.
QString FormatoGeral(double valor, QChar separador)
{
    if (valor == 0)
        return QStringLiteral("0");
    const TDecimal d = Decimal(valor, 15);
    const QLatin1StringView digitos = d.Texto();
    TTextoCurto texto;
    if (valor < 0)
        texto.append(u'-');
    // E notation for large or tiny values: 1e20 gives "1E20", and 2.5e-7 gives "2.5E-7" when '.'
    // is the separator.
    if (d.Expoente >= 15 || d.Expoente < -5) {
        Acrescenta(texto, digitos.left(1));
        if (digitos.size() > 1) {
            texto.append(separador.unicode());
            Acrescenta(texto, digitos.mid(1));
        }
        texto.append(u'E');
        std::array<char, 16> expoente{};
        const auto r = std::to_chars(expoente.data(), expoente.data() + expoente.size(), d.Expoente);
        Acrescenta(texto, QLatin1StringView(expoente.data(), r.ptr));
        return ComoTexto(texto);
    }
    // Below one: 0.00012 has digits 12 and exponent -4, so it is written as 0, the separator,
    // three zeros, then 12.
    if (d.Expoente < 0) {
        texto.append(u'0');
        texto.append(separador.unicode());
        Repete(texto, u'0', -d.Expoente - 1);
        Acrescenta(texto, digitos);
        return ComoTexto(texto);
    }
    // At one or above: 1234.5 has 4 integer places, which take 1234 and leave 5 after the
    // separator. 1200 has digits 12 and exponent 3, so two zeros are padded.
    const qsizetype inteiros = d.Expoente + 1;
    Acrescenta(texto, digitos.left(inteiros));
    Repete(texto, u'0', inteiros - qMin(inteiros, digitos.size()));
    if (digitos.size() > inteiros) {
        texto.append(separador.unicode());
        Acrescenta(texto, digitos.mid(inteiros));
    }
    return ComoTexto(texto);
}

// |valor| × 10^casas rounded half away from zero, as decimal digits without leading zeros.
using TDigitos = QVarLengthArray<char, 64>;

// Rounding works on the shortest decimal text of the double, not on its binary value: 1.235 is
// taken as the digits 1235, so at 2 places it rounds up to 124.
TDigitos Escalado(double valor, int casas)
{
    const TDecimal d = Decimal(valor, 0);
    TDigitos n;
    if (d.Tamanho == 1 && d.Digitos[0] == '0') {
        n.append('0');
        return n;
    }
    // k counts the digits kept. For 0.005 at 2 places the exponent is -3, so k is 0 and only the
    // first digit decides: 5 rounds up to 1. A k below 0 means the value rounds to 0.
    const long long k = static_cast<long long>(d.Expoente) + 1 + casas; // digits before the point
    if (k < 0) {
        n.append('0');
        return n;
    }
    if (k == 0) {
        n.append(d.Digitos[0] >= '5' ? '1' : '0');
        return n;
    }
    // Every digit is kept, then zeros are added: 1234.5 at 2 places has k of 6 and gives 123450.
    if (k >= d.Tamanho) {
        n.append(d.Digitos.data(), d.Tamanho);
        for (long long i = d.Tamanho; i < k; ++i)
            n.append('0');
        return n;
    }
    n.append(d.Digitos.data(), qsizetype(k));
    // Rounds half away from zero on the first dropped digit, and a carry runs through nines: 9.995
    // at 2 places gives 1000.
    if (d.Digitos[size_t(k)] >= '5') {
        qsizetype i = n.size();
        while (i > 0 && n[i - 1] == '9')
            n[--i] = '0';
        if (i == 0)
            n.insert(n.begin(), '1');
        else
            ++n[i - 1];
    }
    return n;
}

void Agrupa(TTextoCurto& texto, QLatin1StringView inteiros, QChar separador)
{
    const qsizetype n = inteiros.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes before each digit that starts a group of three counted from the right,
        // so "1234567" gives 1, 234 and 567.
        if (i > 0 && (n - i) % 3 == 0)
            texto.append(separador.unicode());
        texto.append(char16_t(uchar(inteiros.at(i).toLatin1())));
    }
}

// When both separators are the same character, grouping is not read, and that character only means
// decimals.
bool SeparadorDeMilhar(QChar c, const TFormatoRegional& f)
{
    if (f.ThousandSeparator == f.DecimalSeparator)
        return false;
    // A locale that groups with a (narrow, no-break) blank also gets an ordinary blank typed.
    return c == f.ThousandSeparator || (f.ThousandSeparator.isSpace() && c.isSpace());
}

// Accepts an optional sign, digits with or without the thousand separator, a decimal part and an
// exponent, with nothing around them but blanks. The digits are rebuilt as plain ASCII for
// std::from_chars: with '.' grouping and ',' decimals, "1.234,5" becomes "1234.5".
bool LeNumero(QStringView texto, const TFormatoRegional& f, double& valor)
{
    const QStringView t = texto.trimmed();
    const qsizetype n = t.size();
    qsizetype i = 0;
    std::string ascii;
    auto digitos = [&]() {
        qsizetype lidos = 0;
        while (i < n && t.at(i).isDigit()) {
            const char16_t c = t.at(i).unicode();
            // Digits of other scripts are accepted and written as their ASCII digit.
            ascii += c <= u'9' ? static_cast<char>(c) : static_cast<char>('0' + t.at(i).digitValue());
            ++i;
            ++lidos;
        }
        return lidos;
    };

    // The locale's sign is a text made anew at each call; a number nearly always starts with a
    // digit, which no sign is.
    if (i < n && (t.at(i) == u'-' || t.at(i) == u'+'
            || (!t.at(i).isDigit() && QStringView(f.Locale.negativeSign()) == t.mid(i, 1)))) {
        // A plus sign is not copied, because std::from_chars does not read a leading one.
        if (t.at(i) != u'+')
            ascii += '-';
        ++i;
    }
    const qsizetype primeiroGrupo = digitos();
    qsizetype algarismos = primeiroGrupo;
    // Once grouping is used, the first group has one to three digits and each later one exactly
    // three. With '.' grouping, "12.345" passes, while "12.34" and "1234.567" fail.
    if (i < n && SeparadorDeMilhar(t.at(i), f)) {
        if (primeiroGrupo < 1 || primeiroGrupo > 3)
            return false;
        while (i < n && SeparadorDeMilhar(t.at(i), f)) {
            ++i;
            if (digitos() != 3)
                return false;
            algarismos += 3;
        }
    }
    if (i < n && t.at(i) == f.DecimalSeparator) {
        ++i;
        ascii += '.';
        algarismos += digitos();
    }
    // A sign or separator with no digits at all is refused. With ',' as the decimal separator,
    // ",5" still reads as 0.5.
    if (algarismos == 0)
        return false;
    if (i < n && (t.at(i) == u'E' || t.at(i) == u'e')) {
        ++i;
        ascii += 'e';
        if (i < n && (t.at(i) == u'-' || t.at(i) == u'+'))
            ascii += static_cast<char>(t.at(i++).unicode());
        if (digitos() == 0)
            return false;
    }
    // Any character left over, such as a currency symbol or a letter, refuses the whole text.
    if (i != n)
        return false;
    double v = 0;
    // A value beyond the range of a double makes from_chars report an error, so "1E999" is refused
    // instead of being read as infinity.
    const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
    if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size())
        return false;
    valor = v;
    return true;
}

// Built from the system locale on first use and shared by every caller. DefineFormatoRegional and
// RestauraFormatoRegional overwrite it in place, so a reference taken from FormatoRegional sees
// the change.
TFormatoRegional& Atual()
{
    static TFormatoRegional formato = TFormatoRegional::DoLocale(QLocale::system());
    return formato;
}

} // namespace

TFormatoRegional TFormatoRegional::DoLocale(const QLocale& locale)
{
    TFormatoRegional f;
    f.Locale = locale;
    f.ShortDateFormat = DataQuatroDigitos(locale.dateFormat(QLocale::ShortFormat));
    f.LongTimeFormat = HoraSemFuso(locale.timeFormat(QLocale::LongFormat));
    const QString decimal = locale.decimalPoint();
    const QString milhar = locale.groupSeparator();
    // Only the first character of each locale symbol is kept. An empty symbol falls back to '.' or
    // ','.
    f.DecimalSeparator = decimal.isEmpty() ? QChar(u'.') : decimal.front();
    f.ThousandSeparator = milhar.isEmpty() ? QChar(u',') : milhar.front();
    return f;
}

const TFormatoRegional& FormatoRegional()
{
    return Atual();
}

void DefineFormatoRegional(const TFormatoRegional& formato)
{
    Atual() = formato;
}

void RestauraFormatoRegional()
{
    Atual() = TFormatoRegional::DoLocale(QLocale::system());
}

// An invalid value gives an empty text, as it does in DataTexto and HoraTexto.
QString DataHoraTexto(const QDateTime& valor)
{
    if (!valor.isValid())
        return {};
    const QTime hora = valor.time();
    // Midnight is written as the date alone, which LeDataHoraTexto reads back as midnight, so the
    // pair round-trips.
    if (hora == QTime(0, 0))
        return DataTexto(valor.date());
    return DataTexto(valor.date()) + u' ' + HoraTexto(hora);
}

QString DataTexto(const QDate& valor)
{
    if (!valor.isValid())
        return {};
    const TFormatoRegional& f = FormatoRegional();
    return f.Locale.toString(valor, f.ShortDateFormat);
}

QString HoraTexto(const QTime& valor)
{
    if (!valor.isValid())
        return {};
    const TFormatoRegional& f = FormatoRegional();
    return f.Locale.toString(valor, f.LongTimeFormat);
}

// The date must come first. Any text after it needs at least one blank, then a full time that
// reaches the end. A date alone gives 00:00.
QDateTime LeDataHoraTexto(const QString& texto)
{
    const TFormatoRegional& f = FormatoRegional();
    const QString limpo = texto.trimmed();
    TLeitor leitor(limpo, f.Locale);
    QDate data;
    QTime hora(0, 0);
    bool ok = LeData(leitor, f, data);
    if (ok && !leitor.NoFim())
        ok = leitor.PulaBrancos() > 0 && LeHora(leitor, f, hora);
    if (!ok)
        throw EConversao(u'\'' + texto + QStringLiteral("' não é uma data e hora válida"));
    // UTC carries the value untouched: as local time a DST change could move or void it.
    return QDateTime(data, hora, Qt::UTC);
}

QDate LeDataTexto(const QString& texto)
{
    const QString limpo = texto.trimmed();
    TLeitor leitor(limpo, FormatoRegional().Locale);
    QDate data;
    if (!LeData(leitor, FormatoRegional(), data) || !leitor.NoFim())
        throw EConversao(u'\'' + texto + QStringLiteral("' não é uma data válida"));
    return data;
}

// Always '.' and no grouping, whatever the locale. NaN and the infinities have no JSON form, so
// they throw instead.
QString NumeroJSON(double valor)
{
    if (!std::isfinite(valor))
        throw EConversao(QStringLiteral("Valor numérico inválido: ") + NaoFinito(valor));
    return FormatoGeral(valor, u'.');
}

// Non-finite values give NAN, INF or -INF as text instead of throwing.
QString FloatToStr(double valor)
{
    if (!std::isfinite(valor))
        return NaoFinito(valor);
    return FormatoGeral(valor, FormatoRegional().DecimalSeparator);
}

namespace {

// A FormatFloat picture taken apart: the same few pictures format every row of a grid or a file,
// so the last one read is kept.
struct TMascara {
    QString Formato;
    QString Antes;
    QString Depois;
    bool Agrupa = false;
    qsizetype MinimoInteiros = 0;
    int MaximoDecimais = 0;
    qsizetype MinimoDecimais = 0;
};

// Splits a picture into literal text before the digits, literal text after them, and the digit
// places. A thread_local copy of the last picture saves parsing again when the same picture
// repeats.
const TMascara& LeMascara(const QString& formato)
{
    thread_local TMascara ultima;
    if (ultima.Formato == formato && !ultima.Formato.isNull())
        return ultima;
    // Literal text before the first and after the last digit place; quoted text is literal too.
    QString antes;
    QString depois;
    QString mascara; // only '0', '#', ',' and '.'
    bool dentroAspas = false;
    QChar aspas;
    for (const QChar c : formato) {
        if (dentroAspas) {
            if (c == aspas)
                dentroAspas = false;
            else
                (mascara.isEmpty() ? antes : depois) += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            dentroAspas = true;
            aspas = c;
        } else if (c == u'0' || c == u'#' || c == u',' || c == u'.') {
            mascara += c; // literal text among the digit places ends up after the number
        } else {
            (mascara.isEmpty() ? antes : depois) += c;
        }
    }

    // For "#,##0.00", the integer part "#,##0" groups. Its places "###0" have the first zero at
    // index 3, so at least 1 integer digit is written. The decimals "00" give at most 2 and at
    // least 2. For "0.##", decimals are at most 2 and at least 0.
    const qsizetype ponto = mascara.indexOf(u'.');
    const QString parteInteira = ponto < 0 ? mascara : mascara.left(ponto);
    const QString parteDecimal = ponto < 0 ? QString() : mascara.mid(ponto + 1).remove(u',').remove(u'.');
    const bool agrupa = parteInteira.contains(u',');
    const QString lugaresInteiros = QString(parteInteira).remove(u',');
    const qsizetype primeiroZero = lugaresInteiros.indexOf(u'0');
    const qsizetype minimoInteiros = primeiroZero < 0 ? 0 : lugaresInteiros.size() - primeiroZero;
    const int maximoDecimais = static_cast<int>(parteDecimal.size());
    const qsizetype minimoDecimais = parteDecimal.lastIndexOf(u'0') + 1;

    ultima = TMascara{formato, antes, depois, agrupa, minimoInteiros, maximoDecimais, minimoDecimais};
    return ultima;
}

} // namespace

QString FormatFloat(const QString& formato, double valor)
{
    if (formato.isEmpty())
        return FloatToStr(valor);
    if (!std::isfinite(valor))
        return NaoFinito(valor);

    const TMascara& m = LeMascara(formato);
    const QString& antes = m.Antes;
    const QString& depois = m.Depois;
    const bool agrupa = m.Agrupa;
    const qsizetype minimoInteiros = m.MinimoInteiros;
    const int maximoDecimais = m.MaximoDecimais;
    const qsizetype minimoDecimais = m.MinimoDecimais;

    // Gives the digits of |valor| × 10^maximoDecimais, rounded; the last maximoDecimais digits are
    // the decimal part.
    TDigitos n = Escalado(valor, maximoDecimais);
    // Checked after rounding, so -0.001 under "0.00" is written without a minus sign.
    const bool zero = n.size() == 1 && n[0] == '0';
    // Left zeros make room for a full decimal part: 0.5 at 2 places gives 50, padded to 050, so
    // the integer part is 0 and the decimals are 50.
    if (n.size() <= maximoDecimais)
        n.insert(n.begin(), maximoDecimais + 1 - n.size(), '0');
    const QLatin1StringView todos(n.constData(), n.size());
    QLatin1StringView inteiros = todos.left(n.size() - maximoDecimais);
    QLatin1StringView decimais = todos.right(maximoDecimais);
    // Optional decimals go from the right, down to the minimum: 50 under "0.##" becomes 5. Leading
    // integer zeros go next, and minimoInteiros puts them back, so 0.5 reads as 0, the separator
    // and 5.
    while (decimais.size() > minimoDecimais && decimais.back().toLatin1() == '0')
        decimais.chop(1);
    while (!inteiros.isEmpty() && inteiros.front().toLatin1() == '0')
        inteiros = inteiros.mid(1);

    const TFormatoRegional& f = FormatoRegional();
    TTextoCurto texto;
    if (valor < 0 && !zero)
        texto.append(u'-');
    Acrescenta(texto, QStringView(antes));
    const qsizetype zerosAEsquerda = qMax<qsizetype>(0, minimoInteiros - inteiros.size());
    // With grouping, the required zeros join the digits before grouping, so they get separators
    // like any other digit.
    if (agrupa && zerosAEsquerda > 0) {
        TDigitos completos;
        completos.insert(completos.begin(), zerosAEsquerda, '0');
        completos.append(inteiros.data(), inteiros.size());
        Agrupa(texto, QLatin1StringView(completos.constData(), completos.size()), f.ThousandSeparator);
    } else if (agrupa) {
        Agrupa(texto, inteiros, f.ThousandSeparator);
    } else {
        Repete(texto, u'0', zerosAEsquerda);
        Acrescenta(texto, inteiros);
    }
    if (!decimais.isEmpty()) {
        texto.append(f.DecimalSeparator.unicode());
        Acrescenta(texto, decimais);
    }
    Acrescenta(texto, QStringView(depois));
    return ComoTexto(texto);
}

double StrToFloat(const QString& texto)
{
    double valor = 0;
    if (!LeNumero(texto, FormatoRegional(), valor))
        throw EConversao(u'\'' + texto + QStringLiteral("' não é um valor numérico válido"));
    return valor;
}

bool TryStrToFloat(const QString& texto, double& valor)
{
    return LeNumero(texto, FormatoRegional(), valor);
}

bool TryStrToFloat(QStringView texto, double& valor)
{
    return LeNumero(texto, FormatoRegional(), valor);
}

double StrToFloatDef(const QString& texto, double padrao)
{
    double valor = 0;
    return LeNumero(texto, FormatoRegional(), valor) ? valor : padrao;
}

bool TryStrToInt(const QString& texto, int& valor)
{
    return TryStrToInt(QStringView(texto), valor);
}

// Accepts an optional sign and then digits only, with the text trimmed of blanks. An empty text or
// a lone sign is refused.
bool TryStrToInt(QStringView texto, int& valor)
{
    const QStringView t = texto.trimmed();
    qsizetype i = 0;
    bool negativo = false;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+'))
        negativo = t.at(i++) == u'-';
    if (i == t.size())
        return false;
    // The negative limit is one larger, so -2147483648 is accepted.
    const long long limite = negativo ? 2147483648LL : 2147483647LL;
    long long v = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        // Plain digits without a look-up in the character tables: codes are read a file's line at a time.
        if (c >= u'0' && c <= u'9')
            v = v * 10 + (c - u'0');
        else if (t.at(i).isDigit())
            v = v * 10 + t.at(i).digitValue();
        else
            return false;
        // Checking after each digit keeps v far below the overflow of long long.
        if (v > limite)
            return false;
    }
    valor = static_cast<int>(negativo ? -v : v);
    return true;
}

int StrToInt(const QString& texto)
{
    int valor = 0;
    if (!TryStrToInt(texto, valor))
        throw EConversao(u'\'' + texto + QStringLiteral("' não é um valor inteiro válido"));
    return valor;
}

int StrToIntDef(const QString& texto, int padrao)
{
    int valor = 0;
    return TryStrToInt(texto, valor) ? valor : padrao;
}
