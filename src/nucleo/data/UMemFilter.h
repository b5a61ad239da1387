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
// settings). "like" matches % (any run) and _ (any one character), case-sensitive; on a field that
// is not text it matches the field's plain text.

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

// Pattern matching of "like": % any run of characters, _ any one character.
bool LikeMatch(QStringView text, QStringView pattern);
