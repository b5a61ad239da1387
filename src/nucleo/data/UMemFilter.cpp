/*
 * Turns a filter expression into a tree once, then tests that tree against any stored row by
 * reading the table's columns directly. TLexer splits the text into names, numbers, quoted texts
 * and symbols. TParser reads one token ahead and builds "or" over "and" over "not", parentheses
 * and comparisons. It looks up each field and converts each literal to that field's type while
 * parsing, so Avalia only compares. Like patterns are folded once and sorted into fast shapes,
 * while row values are folded at each test through a per-unit cache shared by all expressions.
 * Every lexing or parsing error throws ETabela through Falha.
 */
#include "data/UMemFilter.h"

#include "common/UErros.h"
#include "common/URegional.h"
#include "data/UMemTable.h"

#include <QLocale>
#include <atomic>
#include <cmath>
#include <iterator>
#include <memory>

namespace {

// Every lexer and parser error ends here, so Parse never hands back a half-built tree; the message
// gives the reason first and then the whole expression.
[[noreturn]] void Falha(const QString& expressao, const QString& motivo)
{
    throw ETabela(QStringLiteral("Expressão de filtro inválida: %1 (%2)").arg(motivo, expressao));
}

enum class TOp { Eq, Ne, Lt, Le, Gt, Ge, Like, IsNull, IsNotNull };

// Fim is also what the lexer returns once the text is used up, with an empty Valor; Posicao is
// where the token starts, past any blanks.
struct TToken {
    enum TTipo { Fim, Nome, Numero, Texto, Simbolo } Tipo = Fim;
    QString Valor;
    int Posicao = 0;
};

class TLexer {
public:
    TLexer(const QString& texto)
        : FTexto(texto)
    {
    }

    // Keeps returning a Fim token at the end of the text, so the parser can look ahead past the
    // last token without a bounds check.
    TToken Proximo()
    {
        while (FPos < FTexto.size() && FTexto[FPos].isSpace())
            ++FPos;
        TToken t;
        t.Posicao = FPos;
        if (FPos >= FTexto.size())
            return t;
        const QChar c = FTexto[FPos];
        // Inside quotes two quotes in a row stand for one: 'd''agua' gives d'agua. A text that
        // reaches the end still open throws.
        if (c == u'\'') {
            t.Tipo = TToken::Texto;
            ++FPos;
            for (;;) {
                if (FPos >= FTexto.size())
                    Falha(FTexto, QStringLiteral("texto sem aspas de fechamento"));
                if (FTexto[FPos] == u'\'') {
                    if (FPos + 1 < FTexto.size() && FTexto[FPos + 1] == u'\'') {
                        t.Valor += u'\'';
                        FPos += 2;
                        continue;
                    }
                    ++FPos;
                    break;
                }
                t.Valor += FTexto[FPos++];
            }
            return t;
        }
        // Everything up to the first ']' is the name, trimmed, so names with blanks can be
        // written: "[ valor total ]" gives "valor total". A name cannot itself contain ']'.
        if (c == u'[') {
            const int fim = FTexto.indexOf(u']', FPos);
            if (fim < 0)
                Falha(FTexto, QStringLiteral("nome de campo sem ']'"));
            t.Tipo = TToken::Nome;
            t.Valor = FTexto.mid(FPos + 1, fim - FPos - 1).trimmed();
            FPos = fim + 1;
            return t;
        }
        auto ehDigito = [&](int i) { return i < FTexto.size() && FTexto[i].isDigit(); };
        const bool sinal = (c == u'-' || c == u'+');
        // A number starts with a digit, with a separator followed by a digit, or with a sign
        // followed by either of those. So "-5", ",5" and "+.5" are numbers, while a lone "-" falls
        // through to the symbols and is refused.
        if (c.isDigit() || ((c == u'.' || c == u',') && ehDigito(FPos + 1)) || (sinal && (ehDigito(FPos + 1) || ((FPos + 1 < FTexto.size()) && (FTexto[FPos + 1] == u'.' || FTexto[FPos + 1] == u',') && ehDigito(FPos + 2))))) {
            t.Tipo = TToken::Numero;
            const int inicio = FPos;
            if (sinal)
                ++FPos;
            // Dots and commas are all taken in, whatever their count or order, so "1.000,50" is
            // one token and LeNumero decides how it reads.
            while (FPos < FTexto.size() && (FTexto[FPos].isDigit() || FTexto[FPos] == u'.' || FTexto[FPos] == u','))
                ++FPos;
            // The exponent is taken only when digits follow. In "2e" the token stops at "2" and
            // the "e" becomes the next token, a name.
            if (FPos < FTexto.size() && (FTexto[FPos] == u'e' || FTexto[FPos] == u'E')) {
                int j = FPos + 1;
                if (j < FTexto.size() && (FTexto[j] == u'+' || FTexto[j] == u'-'))
                    ++j;
                if (ehDigito(j)) {
                    FPos = j;
                    while (ehDigito(FPos))
                        ++FPos;
                }
            }
            t.Valor = FTexto.mid(inicio, FPos - inicio);
            return t;
        }
        // Keywords such as and, or, not, is, like, null, true and false also come out as Nome
        // tokens; Palavra tells them apart from field names.
        if (c.isLetter() || c == u'_') {
            t.Tipo = TToken::Nome;
            const int inicio = FPos;
            while (FPos < FTexto.size() && (FTexto[FPos].isLetterOrNumber() || FTexto[FPos] == u'_'))
                ++FPos;
            t.Valor = FTexto.mid(inicio, FPos - inicio);
            return t;
        }
        t.Tipo = TToken::Simbolo;
        // Two-character operators are tried before the one-character ones, so "<=" is not read as
        // "<" followed by "=".
        static const char16_t* duplos[] = {u"<>", u"<=", u">=", u"!="};
        for (const char16_t* d : duplos) {
            if (QStringView(FTexto).mid(FPos).startsWith(QStringView(d))) {
                t.Valor = QString::fromUtf16(d);
                FPos += 2;
                return t;
            }
        }
        if (QStringLiteral("=<>()").contains(c)) {
            t.Valor = QString(c);
            ++FPos;
            return t;
        }
        Falha(FTexto, QStringLiteral("caractere inesperado '%1'").arg(c));
    }

private:
    // A reference: the text must outlive the lexer. In TParser it is the text passed to Parse,
    // which lives for the whole call.
    const QString& FTexto;
    int FPos = 0;
};

bool Palavra(const TToken& t, const char* palavra)
{
    return t.Tipo == TToken::Nome && t.Valor.compare(QLatin1String(palavra), Qt::CaseInsensitive) == 0;
}

// Reads a number as written in an expression: the regional way first, as the user typed it in a
// search (under Brazilian settings 1.000 is a thousand, 2,500 two and a half), then with "." as the
// decimal point for a text that is not a regional number (2.5 under the same settings).
bool LeNumero(const QString& texto, double& valor)
{
    if (TryStrToFloat(texto, valor))
        return true;
    bool ok = false;
    valor = QLocale::c().toDouble(texto, &ok);
    return ok;
}

// How "like" sees each UTF-16 unit, worked out from Qt's Unicode data the first time the unit is met
// and kept: a search compares every row, and the rows of a count hold few distinct characters.
// Zero is "not yet known"; a racing thread at worst works the same answer out twice.
constexpr uint32_t kDobraConhecida = 0x10000;
// A cell holds kDobraConhecida plus the folded unit in its low 16 bits. A unit that folding drops
// has kDobraSome set instead.
constexpr uint32_t kDobraSome = 0x20000;
std::atomic<uint32_t> gDobras[0x10000];

// The result always has kDobraConhecida set, so it is never zero and a cell is computed at most
// once per thread race.
uint32_t CalculaDobra(char16_t unidade)
{
    const QChar c(unidade);
    // Half of a pair stands for a character beyond this table: it is compared as it is.
    if (c.isSurrogate())
        return kDobraConhecida | unidade;
    // An accent kept apart from its letter (text stored decomposed) goes, as the precomposed does.
    if (c.isMark())
        return kDobraConhecida | kDobraSome;
    // Keeps the decomposition without its marks. For example, "Ç" decomposes to "C" plus a
    // combining cedilla, which leaves "C", and case folding below then gives "c".
    QString base;
    for (const QChar d : QString(c).normalized(QString::NormalizationForm_KD)) {
        if (!d.isMark())
            base += d;
    }
    QChar letra = c;
    // Only a one-for-one change, so that "_" still stands for one character of the row. A symbol
    // never becomes a wildcard ("％" is not "%"), nor a spacing accent a blank ("´" is not " ").
    if (base.size() == 1) {
        const QChar b = base.front();
        if (b != u'%' && b != u'_' && !(b.isSpace() && !c.isSpace()))
            letra = b;
    }
    // The case folding of a single QChar gives a single unit, so every unit that is kept maps to
    // exactly one unit.
    return kDobraConhecida | letra.toCaseFolded().unicode();
}

// The folded text, in a buffer of the stack for a text of usual length.
class TDobrado {
public:
    // Each input unit yields one unit or none, so the output never outgrows the input. A buffer
    // the input's size is always enough, and texts up to 256 units need no heap.
    explicit TDobrado(QStringView texto)
    {
        char16_t* p = FPilha;
        if (texto.size() > qsizetype(std::size(FPilha))) {
            FMonte.reset(new char16_t[size_t(texto.size())]);
            p = FMonte.get();
        }
        const char16_t* inicio = p;
        for (const QChar c : texto) {
            std::atomic<uint32_t>& celula = gDobras[c.unicode()];
            uint32_t d = celula.load(std::memory_order_relaxed);
            if (!d) {
                d = CalculaDobra(c.unicode());
                celula.store(d, std::memory_order_relaxed);
            }
            if (!(d & kDobraSome))
                *p++ = char16_t(d);
        }
        // FTexto points into FPilha or FMonte, which is why copying is deleted. Texto() is valid
        // only while this object lives, and LikeFold copies it out with toString.
        FTexto = QStringView(inicio, p - inicio);
    }
    TDobrado(const TDobrado&) = delete;
    TDobrado& operator=(const TDobrado&) = delete;

    QStringView Texto() const { return FTexto; }

private:
    char16_t FPilha[256];
    std::unique_ptr<char16_t[]> FMonte;
    QStringView FTexto;
};

// % and _ over texts already folded.
bool CasaCuringas(QStringView text, QStringView pattern)
{
    // Iterative matcher with one backtrack point for the last '%': linear in practice.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    // One backtrack point is kept. Example: text "abcbd", pattern "a%bd". After "a" the "%"
    // records starP 1 and starT 1, and "b" matches. Then "d" fails on "c", so the matcher retries
    // with "%" swallowing one more unit each time. At t 3, "bd" matches and the pattern ends with
    // the text.
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'_' || (pattern[p] != u'%' && pattern[p] == text[t]))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'%') {
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Trailing "%"s match the empty rest, so "abc" matches "abc%%".
    while (p < pattern.size() && pattern[p] == u'%')
        ++p;
    return p == pattern.size();
}

// Fast paths for the usual shapes of a like pattern, held folded.
struct TPadrao {
    enum TTipo { Contem, ComecaCom, TerminaCom, Igual, Geral } Tipo = Geral;
    QString Texto;
    QString Dobrado;

    // Examples after folding: "%ten%" becomes Contem "ten", "ten%" ComecaCom, "%ten" TerminaCom
    // and "ten" Igual. "a%b%" or anything with "_" is Geral. "%" alone is ComecaCom with an empty
    // text and "%%" is Contem with an empty text, so both match every value.
    void Prepara(const QString& padrao)
    {
        // Folding keeps every % and _ where it was, so the pattern's shape is read after it.
        Dobrado = LikeFold(padrao);
        const QString& p = Dobrado;
        const bool temSublinhado = p.contains(u'_');
        const QString miolo = p.size() >= 2 ? p.mid(1, p.size() - 2) : QString();
        if (temSublinhado) {
            Tipo = Geral;
        } else if (!p.contains(u'%')) {
            Tipo = Igual;
            Texto = p;
        } else if (p.size() >= 2 && p.startsWith(u'%') && p.endsWith(u'%') && !miolo.contains(u'%')) {
            Tipo = Contem;
            Texto = miolo;
        } else if (p.endsWith(u'%') && p.count(u'%') == 1) {
            Tipo = ComecaCom;
            Texto = p.left(p.size() - 1);
        } else if (p.startsWith(u'%') && p.count(u'%') == 1) {
            Tipo = TerminaCom;
            Texto = p.mid(1);
        } else {
            Tipo = Geral;
        }
    }

    // The value is folded at each call; Texto for the fast paths and Dobrado for Geral were folded
    // once in Prepara.
    bool Casa(QStringView valor) const
    {
        const TDobrado dobrado(valor);
        const QStringView s = dobrado.Texto();
        switch (Tipo) {
        case Contem:
            return s.contains(Texto, Qt::CaseSensitive);
        case ComecaCom:
            return s.startsWith(Texto, Qt::CaseSensitive);
        case TerminaCom:
            return s.endsWith(Texto, Qt::CaseSensitive);
        case Igual:
            return s == Texto;
        case Geral:
            return CasaCuringas(s, Dobrado);
        }
        return false;
    }
};

} // namespace

// E and Ou use A and B, Nao uses only A, and Compara uses the rest. Numero holds numeric literals,
// booleans as 0 or 1, and date-time keys; Texto holds the literal for text fields.
struct TFilterExpr::TNode {
    enum TTipo { E, Ou, Nao, Compara } Tipo = Compara;
    std::unique_ptr<TNode> A, B;
    // comparison
    const TMemField* Campo = nullptr;
    TOp Op = TOp::Eq;
    // Set by "= null" and the like. Avalia then makes the comparison false for every row, whatever
    // the operator, so only "is null" tests for nulls.
    bool LiteralNulo = false;
    double Numero = 0;
    QString Texto;
    TPadrao Padrao;
};

namespace {

// Reads one token ahead into FAtual; the constructor loads the first token, so Expressao can start
// right away.
class TParser {
public:
    TParser(const TMemTable& tabela, const QString& texto)
        : FTabela(tabela)
        , FTexto(texto)
        , FLexer(texto)
    {
        Avanca();
    }

    // Builds left-associative trees: "a or b or c" gives Ou(Ou(a, b), c). Because each side is a
    // Termo, "and" binds tighter than "or".
    std::unique_ptr<TFilterExpr::TNode> Expressao()
    {
        auto esq = Termo();
        while (Palavra(FAtual, "or")) {
            Avanca();
            auto no = std::make_unique<TFilterExpr::TNode>();
            no->Tipo = TFilterExpr::TNode::Ou;
            no->A = std::move(esq);
            no->B = Termo();
            esq = std::move(no);
        }
        return esq;
    }

    // Called after Expressao so that leftover text, as in "a = 1 b", is refused rather than
    // ignored.
    void Fim()
    {
        if (FAtual.Tipo != TToken::Fim)
            Falha(FTexto, QStringLiteral("texto inesperado '%1'").arg(FAtual.Valor));
    }

private:
    const TMemTable& FTabela;
    const QString& FTexto;
    TLexer FLexer;
    TToken FAtual;

    void Avanca() { FAtual = FLexer.Proximo(); }

    std::unique_ptr<TFilterExpr::TNode> Termo()
    {
        auto esq = Fator();
        while (Palavra(FAtual, "and")) {
            Avanca();
            auto no = std::make_unique<TFilterExpr::TNode>();
            no->Tipo = TFilterExpr::TNode::E;
            no->A = std::move(esq);
            no->B = Fator();
            esq = std::move(no);
        }
        return esq;
    }

    // Nested parentheses and "not"s are read by recursion: past this depth the expression is
    // refused rather than the stack run out.
    static constexpr int kProfundidadeMaxima = 256;

    // Counts depth on construction and uncounts it in the destructor. The count thus stays right
    // even when Falha throws from deeper down.
    struct TNivel {
        explicit TNivel(TParser& p)
            : P(p)
        {
            if (++P.FProfundidade > kProfundidadeMaxima)
                Falha(P.FTexto, QStringLiteral("mais de %1 níveis de parênteses ou 'not'").arg(kProfundidadeMaxima));
        }
        ~TNivel() { --P.FProfundidade; }
        TParser& P;
    };
    int FProfundidade = 0;

    // "not" takes a single factor, so "not a = 1 and b = 2" reads as (not a = 1) and b = 2.
    std::unique_ptr<TFilterExpr::TNode> Fator()
    {
        if (Palavra(FAtual, "not")) {
            const TNivel nivel(*this);
            Avanca();
            auto no = std::make_unique<TFilterExpr::TNode>();
            no->Tipo = TFilterExpr::TNode::Nao;
            no->A = Fator();
            return no;
        }
        if (FAtual.Tipo == TToken::Simbolo && FAtual.Valor == u"(") {
            const TNivel nivel(*this);
            Avanca();
            auto no = Expressao();
            if (!(FAtual.Tipo == TToken::Simbolo && FAtual.Valor == u")"))
                Falha(FTexto, QStringLiteral("falta ')'"));
            Avanca();
            return no;
        }
        return Comparacao();
    }

    std::unique_ptr<TFilterExpr::TNode> Comparacao()
    {
        if (FAtual.Tipo != TToken::Nome)
            Falha(FTexto, FAtual.Tipo == TToken::Fim ? QStringLiteral("expressão incompleta")
                                                      : QStringLiteral("esperado um nome de campo em '%1'").arg(FAtual.Valor));
        // FindField tries the exact spelling first and then ignores case, so "CODIGO" finds a
        // field declared "codigo".
        const TMemField* campo = FTabela.FindField(FAtual.Valor);
        if (!campo)
            Falha(FTexto, QStringLiteral("campo '%1' não encontrado").arg(FAtual.Valor));
        Avanca();
        auto no = std::make_unique<TFilterExpr::TNode>();
        no->Campo = campo;
        if (Palavra(FAtual, "is")) {
            Avanca();
            no->Op = TOp::IsNull;
            if (Palavra(FAtual, "not")) {
                no->Op = TOp::IsNotNull;
                Avanca();
            }
            if (!Palavra(FAtual, "null"))
                Falha(FTexto, QStringLiteral("esperado 'null' após 'is'"));
            Avanca();
            return no;
        }
        if (Palavra(FAtual, "like")) {
            Avanca();
            if (FAtual.Tipo != TToken::Texto)
                Falha(FTexto, QStringLiteral("esperado um texto entre aspas após 'like'"));
            no->Op = TOp::Like;
            no->Padrao.Prepara(FAtual.Valor);
            Avanca();
            return no;
        }
        // Past this check the symbol can only be a comparison operator, since the lexer makes no
        // other symbols; that is why the chain's last arm is ">=".
        if (FAtual.Tipo != TToken::Simbolo || FAtual.Valor == u"(" || FAtual.Valor == u")")
            Falha(FTexto, QStringLiteral("esperado um operador após '%1'").arg(campo->FieldName()));
        const QString op = FAtual.Valor;
        no->Op = op == u"=" ? TOp::Eq
            : (op == u"<>" || op == u"!=") ? TOp::Ne
            : op == u"<"                  ? TOp::Lt
            : op == u"<="                 ? TOp::Le
            : op == u">"                  ? TOp::Gt
                                          : TOp::Ge;
        Avanca();
        Literal(*no, op);
        return no;
    }

    // Converts the literal to the field's type now, so a bad value fails the whole Parse instead
    // of failing row by row. A quoted number such as '2,5' is accepted for number fields, while a
    // bare name is refused.
    void Literal(TFilterExpr::TNode& no, const QString& op)
    {
        const TFieldType tipo = no.Campo->DataType();
        const QString nomeCampo = no.Campo->FieldName();
        auto valorInvalido = [&](const QString& v) {
            Falha(FTexto, QStringLiteral("valor '%1' inválido para o campo '%2'").arg(v, nomeCampo));
        };
        if (FAtual.Tipo == TToken::Fim)
            Falha(FTexto, QStringLiteral("esperado um valor após '%1'").arg(op));
        if (Palavra(FAtual, "null")) {
            no.LiteralNulo = true;
            Avanca();
            return;
        }
        const TToken t = FAtual;
        if (t.Tipo != TToken::Numero && t.Tipo != TToken::Texto && !Palavra(t, "true") && !Palavra(t, "false"))
            Falha(FTexto, QStringLiteral("esperado um valor após '%1'").arg(op));
        Avanca();
        switch (tipo) {
        // Any value token is kept as written: nome = 10 compares with the text "10", and nome =
        // true with "true".
        case TFieldType::String:
            no.Texto = t.Valor;
            return;
        // Besides the keywords and the quoted 'true' or 'false', a number counts: any nonzero
        // value is 1, so '2' gives true and 0 gives false.
        case TFieldType::Boolean:
            if (Palavra(t, "true") || t.Valor.compare(u"true", Qt::CaseInsensitive) == 0)
                no.Numero = 1;
            else if (Palavra(t, "false") || t.Valor.compare(u"false", Qt::CaseInsensitive) == 0)
                no.Numero = 0;
            else if (double d; LeNumero(t.Valor, d))
                no.Numero = d != 0 ? 1 : 0;
            else
                valorInvalido(t.Valor);
            return;
        // valorInvalido throws ETabela from inside the handler, so a date that cannot be read
        // leaves the same message as any other bad value.
        case TFieldType::DateTime:
            try {
                no.Numero = double(TMemTable::DateTimeKey(LeDataHoraTexto(t.Valor)));
            } catch (const EConversao&) {
                valorInvalido(t.Valor);
            }
            no.Texto = t.Valor;
            return;
        default: {
            double d = 0;
            if (t.Tipo == TToken::Nome || !LeNumero(t.Valor.trimmed(), d))
                valorInvalido(t.Valor);
            no.Numero = d;
            return;
        }
        }
    }
};

template <typename T> bool ComparaValores(TOp op, T a, T b)
{
    switch (op) {
    case TOp::Eq:
        return a == b;
    case TOp::Ne:
        return a != b;
    case TOp::Lt:
        return a < b;
    case TOp::Le:
        return a <= b;
    case TOp::Gt:
        return a > b;
    case TOp::Ge:
        return a >= b;
    default:
        return false;
    }
}

} // namespace

// The parser borrows text only during this call. The nodes keep pointers to the table's fields, so
// the expression belongs to that table. A throw frees whatever was already built.
std::unique_ptr<TFilterExpr> TFilterExpr::Parse(const TMemTable& table, const QString& text)
{
    std::unique_ptr<TFilterExpr> expr(new TFilterExpr);
    TParser parser(table, text);
    expr->FRoot = parser.Expressao();
    parser.Fim();
    return expr;
}

TFilterExpr::~TFilterExpr() = default;

// "and" and "or" stop as soon as the result is known. A null stored value or a null literal makes
// every comparison and every like false, so "x <> 1" leaves out null rows, while "not (x = 1)"
// keeps them.
static bool Avalia(const TFilterExpr::TNode& no, const TMemTable& tabela, int linha)
{
    switch (no.Tipo) {
    case TFilterExpr::TNode::E:
        return Avalia(*no.A, tabela, linha) && Avalia(*no.B, tabela, linha);
    case TFilterExpr::TNode::Ou:
        return Avalia(*no.A, tabela, linha) || Avalia(*no.B, tabela, linha);
    case TFilterExpr::TNode::Nao:
        return !Avalia(*no.A, tabela, linha);
    case TFilterExpr::TNode::Compara:
        break;
    }
    const TMemField& campo = *no.Campo;
    const bool nulo = campo.IsNullAt(linha);
    if (no.Op == TOp::IsNull)
        return nulo;
    if (no.Op == TOp::IsNotNull)
        return !nulo;
    if (nulo || no.LiteralNulo)
        return false;
    // Text fields are read straight from the shared buffer without a copy; other types are matched
    // against their plain text.
    if (no.Op == TOp::Like) {
        if (campo.DataType() == TFieldType::String)
            return no.Padrao.Casa(tabela.StoredStringView(linha, campo.Index()));
        return no.Padrao.Casa(campo.StringAt(linha));
    }
    switch (campo.DataType()) {
    case TFieldType::String:
        // Exact comparison in UTF-16 code-unit order, with no folding: "a" < "B" is false.
        return ComparaValores<QStringView>(no.Op, tabela.StoredStringView(linha, campo.Index()), no.Texto);
    case TFieldType::DateTime:
        // Date-times compare by key in milliseconds, converted to double; such keys stay exact in
        // a double.
        return ComparaValores<double>(no.Op, double(campo.IntegerAt(linha)), no.Numero);
    default:
        // Booleans land here too, as 0 or 1, against the 0 or 1 stored by Literal.
        return ComparaValores<double>(no.Op, campo.FloatAt(linha), no.Numero);
    }
}

bool TFilterExpr::Matches(const TMemTable& table, int row) const
{
    return Avalia(*FRoot, table, row);
}

QString LikeFold(QStringView text)
{
    return TDobrado(text).Texto().toString();
}

// Folds both sides at each call; TPadrao folds its pattern once for repeated use.
bool LikeMatch(QStringView text, QStringView pattern)
{
    const TDobrado t(text), p(pattern);
    return CasaCuringas(t.Texto(), p.Texto());
}
