#pragma once
// Filter expressions of a TMemTable, read once when the filter is set and then evaluated per row
// straight from the table's columns.
//
// Grammar (keywords in any letter case):
//   expr    := term { "or" term }
//   term    := factor { "and" factor }
//   factor  := "not" factor | "(" expr ")" | compare
//   compare := field op literal | field "like" text | field "is" ["not"] "null"
//   op      := "=" | "<>" | "!=" | "<" | "<=" | ">" | ">="
//   field   := name | "[" name "]"
//   literal := number | 'text' ('' inside stands for ') | true | false | null
// A number may be written with "." or with the regional decimal separator ("2,5" under Brazilian
// settings). "like" matches % (any run) and _ (any one character) blind to accents and letter case
// ("tenis" finds "TÊNIS", "acao" finds "AÇÃO", "nº" finds "NO"), see LikeFold; on a field that is not
// text it matches the field's plain text. The other operators compare texts exactly.

#include <QString>
#include <memory>
#include <vector>

class TMemTable;

class TFilterExpr {
public:
    // Throws ETabela with a message that names what could not be read.
    static std::unique_ptr<TFilterExpr> Parse(const TMemTable& table, const QString& text);
    ~TFilterExpr();

    bool Matches(const TMemTable& table, int row) const;

    struct TNode;

private:
    TFilterExpr() = default;
    std::unique_ptr<TNode> FRoot;
};

// A text as "like" compares it, case-folded, each character replaced by its compatibility
// decomposition (NFKD) without the combining marks when that leaves one character ("Ê" is "e", "º"
// is "o", "½" stays "½"); combining marks themselves go. So % and _ keep their places, and _ still
// stands for one character of the text, accents and all.
QString LikeFold(QStringView text);

// Pattern matching of "like": % any run of characters, _ any one character, both sides folded.
bool LikeMatch(QStringView text, QStringView pattern);
