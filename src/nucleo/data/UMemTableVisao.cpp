// TMemTable's view: which stored rows show (filter and master range) and the cursor over them
// (navigation, GotoRow, Locate), the detail that follows a master's current row, and the scope
// helpers that set the filter, the sort or the notifications aside.

#include "data/UMemTable.h"

#include "common/UErros.h"
#include "data/UMemFilter.h"

#include <algorithm>

// ================================================================================================
// scope helpers

TControlesDesligados::TControlesDesligados(TMemTable* tabela)
    : FTabela(tabela)
{
    // The constructor's DisableControls and the destructor's EnableControls make one pair per
    // helper object, so nested helpers stay balanced as long as each is created on the stack.
    FTabela->DisableControls();
}

TControlesDesligados::~TControlesDesligados()
{
    FTabela->EnableControls();
}

TFiltroSuspenso::TFiltroSuspenso(TMemTable* tabela, bool suspender)
    : FTabela(tabela)
    , FReativar(suspender && tabela->Filtered())
{
    // FReativar is true only when suspending was asked for and the filter was on at construction,
    // so the destructor turns the filter back on only in that case. A filter that was already off
    // stays off.
    if (FReativar)
        FTabela->SetFiltered(false);
}

TFiltroSuspenso::~TFiltroSuspenso()
{
    if (!FReativar)
        return;
    // Switching the filter on stores a row left in editing; when that fails here, on the way out of
    // an error, the row stays in editing and the filter off rather than the program ending.
    try {
        FTabela->SetFiltered(true);
    } catch (...) {
    }
}

TOrdemSuspensa::TOrdemSuspensa(TMemTable* tabela)
    : FTabela(tabela)
    , FIndice(tabela->IndexName())
    , FCampos(tabela->IndexFieldNames())
{
    // Both the index name and the field list are kept so that the destructor can put back
    // whichever one was in use.
    if (!FIndice.isEmpty() || !FCampos.isEmpty())
        FTabela->SetIndexFieldNames(QString());
}

TOrdemSuspensa::~TOrdemSuspensa()
{
    if ((FIndice.isEmpty() && FCampos.isEmpty()) || FTabela->IsEditing())
        return;
    try {
        // A named index is restored in preference to the field list. Errors are swallowed because
        // this destructor may run during unwinding and must not throw.
        if (!FIndice.isEmpty())
            FTabela->SetIndexName(FIndice);
        else
            FTabela->SetIndexFieldNames(FCampos);
    } catch (...) {
    }
}

// ================================================================================================
// view

bool TMemTable::RowPassesFilter(int row) const
{
    // An unfiltered table shows every row. When both are set, a row must pass OnFilterRecord first
    // and then the parsed expression. No expression (blank filter text) accepts the row.
    if (!FFiltered)
        return true;
    if (OnFilterRecord && !OnFilterRecord(row))
        return false;
    return !FFilterExpr || FFilterExpr->Matches(*this, row);
}

bool TMemTable::InRange(int row) const
{
    // Without a master every row is in range. With one, a null master key or a null link value
    // excludes the row; otherwise the link must equal FRangeKey. For example, a row linked to 7
    // shows only while the master's current value is 7.
    if (!FMaster)
        return true;
    if (FRangeNull || FColumns[size_t(FLinkField)].Null[size_t(row)])
        return false;
    return LinkKeyOf(row) == FRangeKey;
}

bool TMemTable::OrderIsNatural() const
{
    // A detail is already grouped by its link field, so an index on that field alone keeps the
    // order in which the lines were added.
    return FOrderFields.empty() || (FMaster && FOrderFields.size() == 1 && FOrderFields[0] == FLinkField);
}

void TMemTable::EnsureView() const
{
    // The view is rebuilt lazily: changes set FViewDirty and the next reader pays for one rebuild.
    if (FViewDirty)
        RebuildView();
}

void TMemTable::RebuildView() const
{
    // FMemberCount is written through a non-const pointer, while the other fields changed by this
    // const method are written directly.
    auto* self = const_cast<TMemTable*>(this);
    FView.clear();
    // A detail walks only the chain of its current master key, in the order rows were linked,
    // instead of every row. A null key leaves the view empty.
    if (FMaster) {
        if (!FRangeNull) {
            const auto it = FLinkChains.constFind(FRangeKey);
            if (it != FLinkChains.cend())
                for (int r = it->Head; r >= 0; r = FLinkNext[size_t(r)])
                    if (RowPassesFilter(r))
                        FView.push_back(r);
        }
    } else {
        FView.reserve(FNatural.size());
        for (int r : FNatural)
            if (RowPassesFilter(r))
                FView.push_back(r);
    }
    if (!OrderIsNatural())
        SortRows(FView);
    self->FMemberCount = int(FView.size());
    FViewDirty = false;
    // The cursor is found again by row identity. If FCurRow is still visible, FCurPos becomes its
    // new place; otherwise FCurPos is -1 and FCurRow is left for the caller to settle.
    FCurPos = -1;
    if (FCurRow >= 0) {
        const auto it = std::find(FView.begin(), FView.end(), FCurRow);
        if (it != FView.end())
            FCurPos = int(it - FView.begin());
    }
}

int TMemTable::RecordCount() const
{
    if (!Active())
        return 0;
    // This reads the count set by RebuildView and does not rebuild the view itself.
    return FMemberCount;
}

int TMemTable::RecNo() const
{
    if (!Active())
        return 0;
    // The row being inserted is not in the view yet, so its 1-based insert place is reported:
    // FInsertPos 3 gives 4.
    if (FState == TTableState::Insert)
        return FInsertPos + 1;
    if (FCurRow < 0)
        return 0;
    EnsureView();
    return FCurPos + 1;
}

int TMemTable::RowAt(int viewPos) const
{
    EnsureView();
    // Out-of-range positions, including -1, give -1 instead of throwing.
    if (viewPos < 0 || viewPos >= int(FView.size()))
        return -1;
    return FView[size_t(viewPos)];
}

// ================================================================================================
// navigation

int TMemTable::LinhaNaPosicao(int viewPos) const
{
    // During an insert, positions are not mapped to rows, so PosicaoDaLinha falls back on the
    // position itself.
    if (FState == TTableState::Insert)
        return -1;
    EnsureView();
    return viewPos >= 0 && viewPos < int(FView.size()) ? FView[size_t(viewPos)] : -1;
}

int TMemTable::PosicaoDaLinha(int row, int padrao) const
{
    if (row < 0)
        return padrao;
    EnsureView();
    // padrao is tried first as a hint to avoid the linear search. When row is -1 or no longer
    // visible, padrao comes back unchanged. For example, row 12 at position 4 with padrao 4
    // returns 4 at once.
    if (padrao >= 0 && padrao < int(FView.size()) && FView[size_t(padrao)] == row)
        return padrao;
    const auto it = std::find(FView.begin(), FView.end(), row);
    return it == FView.end() ? padrao : int(it - FView.begin());
}

void TMemTable::Navigate(int viewPos, bool bof, bool eof)
{
    CheckActive();
    // The row asked for is the one at that place before the row being left was stored, which may
    // move it (a sort) or take it out of the view (a filter).
    const int alvo = LinhaNaPosicao(viewPos);
    // Storing the edited row may dirty the view, so EnsureView follows it before the target row is
    // mapped back to a position.
    CheckBrowseMode();
    EnsureView();
    viewPos = PosicaoDaLinha(alvo, viewPos);
    Fire(BeforeScroll);
    const int posAntes = FCurPos, linhaAntes = FCurRow;
    // An empty view leaves no current row and sets both flags. A negative viewPos keeps the
    // current row and only updates the flags.
    if (FView.empty()) {
        FCurPos = FCurRow = -1;
        bof = eof = true;
    } else if (viewPos >= 0) {
        // A position past the end lands on the last row: SetRecNo(50) on 10 rows goes to position
        // 9.
        FCurPos = std::clamp(viewPos, 0, int(FView.size()) - 1);
        FCurRow = FView[size_t(FCurPos)];
    }
    FBof = bof;
    FEof = eof;
    // Views are told when the position moves and details when the row changes; a sort can move the
    // same row to another position.
    if (FCurPos != posAntes)
        NotifyCursor(posAntes, FCurPos);
    if (FCurRow != linhaAntes)
        NotifyDetails();
    Fire(AfterScroll);
}

void TMemTable::First() { Navigate(0, true, RecordCount() == 0); }

void TMemTable::Last()
{
    CheckActive();
    // The browse check runs before RecordCount is read, so the count is taken after any row left
    // in editing has been stored.
    CheckBrowseMode();
    Navigate(RecordCount() - 1, RecordCount() == 0, true);
}

void TMemTable::Next() { MoveBy(1); }
void TMemTable::Prior() { MoveBy(-1); }

void TMemTable::MoveBy(int distance)
{
    CheckActive();
    // As in Navigate, the target row is taken before the edited row is stored. With no current row
    // there is no target row, and the plain position FCurPos + distance is used.
    const int alvoAntes = FCurRow >= 0 ? LinhaNaPosicao(RecNo() - 1 + distance) : -1;
    CheckBrowseMode();
    EnsureView();
    const int n = int(FView.size());
    const int alvo = PosicaoDaLinha(alvoAntes, FCurPos + distance);
    // Moving further past an end does not move: Next at Eof or Prior at Bof keeps the row and its
    // flags.
    if (n == 0 || (distance > 0 && FEof) || (distance < 0 && FBof)) {
        Navigate(-1, FBof || n == 0, FEof || n == 0);
        return;
    }
    // A target off either end sets Bof or Eof, and Navigate clamps it. For example, Next from the
    // last of 5 rows asks for position 5, which sets Eof and keeps the cursor at position 4.
    Navigate(alvo, alvo < 0, alvo >= n);
}

// recNo is 1-based. A value of 0 or less gives a negative position, which keeps the current row.
void TMemTable::SetRecNo(int recNo) { Navigate(recNo - 1, false, false); }

bool TMemTable::GotoRow(int row, int dica)
{
    CheckActive();
    CheckBrowseMode();
    EnsureView();
    int pos = -1;
    // Returns false without moving when the row is not in the current view, for example when it is
    // filtered out or outside the master range.
    if (dica >= 0 && dica < int(FView.size()) && FView[size_t(dica)] == row) {
        pos = dica;
    } else {
        const auto it = std::find(FView.begin(), FView.end(), row);
        if (it == FView.end())
            return false;
        pos = int(it - FView.begin());
    }
    Navigate(pos, false, false);
    return true;
}

bool TMemTable::Locate(const QString& fieldName, const QVariant& value)
{
    CheckActive();
    const TMemField* f = FieldByName(fieldName);
    CheckBrowseMode();
    EnsureView();
    // An invalid or null value looks for nulls: only null fields match it, and a null field never
    // matches a non-null value. Fields that are neither strings nor dates are compared as doubles.
    const bool nulo = !value.isValid() || value.isNull();
    for (size_t i = 0; i < FView.size(); ++i) {
        const int r = FView[i];
        bool igual;
        if (nulo || f->IsNullAt(r))
            igual = nulo && f->IsNullAt(r);
        else if (f->FType == TFieldType::String)
            igual = StoredStringView(r, f->FIndex) == value.toString();
        else if (f->FType == TFieldType::DateTime)
            igual = f->IntegerAt(r) == DateTimeKey(value.toDateTime());
        else
            igual = f->FloatAt(r) == value.toDouble();
        // The first match in view order, that is, in the current sort, wins.
        if (igual) {
            Navigate(int(i), false, false);
            return true;
        }
    }
    return false;
}

// ================================================================================================
// filter

void TMemTable::SetFilter(const QString& expression)
{
    std::unique_ptr<TFilterExpr> novo;
    // The expression is parsed before any state changes, so a parse error keeps the old filter
    // text and expression.
    if (!expression.trimmed().isEmpty())
        novo = TFilterExpr::Parse(*this, expression);
    if (Active())
        CheckBrowseMode();
    FFilterText = expression;
    FFilterExpr = std::move(novo);
    // On an unfiltered table the expression is only stored; it takes effect when SetFiltered(true)
    // is called.
    if (FFiltered && Active())
        FilterChanged();
}

void TMemTable::SetFiltered(bool value)
{
    // Setting the same value does nothing: no browse check and no rebuild.
    if (FFiltered == value)
        return;
    if (Active())
        CheckBrowseMode();
    FFiltered = value;
    if (Active())
        FilterChanged();
}

void TMemTable::RefreshFilter()
{
    if (!Active())
        return;
    CheckBrowseMode();
    if (FFiltered)
        FilterChanged();
}

void TMemTable::FilterChanged()
{
    const int linhaAntes = FCurRow;
    // The view is rebuilt at once rather than marked dirty, because the aggregates and views must
    // see the new set of rows now.
    RebuildView();
    RecomputeAggregates();
    // When the current row was filtered out, the cursor moves to the first visible row.
    if (FCurPos < 0) {
        FCurPos = FView.empty() ? -1 : 0;
        FCurRow = FView.empty() ? -1 : FView[0];
    }
    FBof = FCurPos <= 0;
    FEof = FView.empty();
    NotifyReset();
    NotifyAggregates();
    // Details and AfterScroll are fired only when the current row changed.
    if (FCurRow != linhaAntes) {
        NotifyDetails();
        Fire(AfterScroll);
    }
}

// ================================================================================================
// master / detail

void TMemTable::SetMasterSource(TMemTable* master, const QString& masterField, const QString& detailField)
{
    // The link is cleared before the new fields are checked, so a failed call leaves the table
    // unlinked, and a null master simply unlinks it.
    if (FMaster)
        std::erase(FMaster->FDetails, this);
    FMaster = nullptr;
    FMasterField = FLinkField = -1;
    FLinkChains.clear();
    FLinkNext.clear();
    FLinkPrev.clear();
    if (!master)
        return;
    const TMemField* mf = master->FieldByName(masterField);
    const TMemField* df = FieldByName(detailField);
    auto inteiro = [](const TMemField* f) {
        return f->DataType() == TFieldType::Integer || f->DataType() == TFieldType::Smallint;
    };
    // Only Integer and Smallint fields can link, because LinkKeyOf reads the key as an integer.
    if (!inteiro(mf) || !inteiro(df))
        throw ETabela(QStringLiteral("A ligação entre '%1' e '%2' exige campos inteiros").arg(masterField, detailField));
    FMaster = master;
    FMasterField = mf->Index();
    FLinkField = df->Index();
    master->FDetails.push_back(this);
    if (Active()) {
        FLinkNext.assign(size_t(FRowCount), -1);
        FLinkPrev.assign(size_t(FRowCount), -1);
        // Chains are built only on an active table, walking FNatural, so each chain keeps its rows
        // in that order.
        for (int r : FNatural)
            LinkInsert(r);
    }
    // A null range and a dirty view stop MasterChanged from taking its early return, so it picks
    // up the master's current key.
    FRangeNull = true;
    FRangeKey = 0;
    FViewDirty = true;
    MasterChanged();
}

std::vector<int> TMemTable::MasterRangeRows() const
{
    if (!FMaster || FRangeNull)
        return {};
    return RowsOfMasterKey(FRangeKey);
}

std::vector<int> TMemTable::RowsOfMasterKey(qint64 chave) const
{
    std::vector<int> linhas;
    if (!FMaster || !Active())
        return linhas;
    const auto it = FLinkChains.constFind(chave);
    if (it == FLinkChains.cend())
        return linhas;
    // Unlike the view, this walk ignores the filter and skips only rows marked deleted; the result
    // is then put in the current sort order.
    for (int r = it->Head; r >= 0; r = FLinkNext[size_t(r)])
        if (!FDeleted[size_t(r)])
            linhas.push_back(r);
    SortRows(linhas);
    return linhas;
}

qint64 TMemTable::LinkKeyOf(int row) const
{
    const auto& c = FColumns[size_t(FLinkField)];
    // The key is widened to qint64, so Smallint and Integer keys compare equal to the master's
    // value.
    return FFields[size_t(FLinkField)]->FType == TFieldType::Smallint ? c.I16[size_t(row)] : c.I32[size_t(row)];
}

void TMemTable::LinkInsert(int row)
{
    // Rows with a null link belong to no chain, and LinkRemove skips them the same way. A row must
    // therefore be removed before its link changes and inserted after.
    if (FLinkField < 0 || FColumns[size_t(FLinkField)].Null[size_t(row)])
        return;
    TLinkChain& cadeia = FLinkChains[LinkKeyOf(row)];
    FLinkPrev[size_t(row)] = cadeia.Tail;
    FLinkNext[size_t(row)] = -1;
    if (cadeia.Tail >= 0)
        FLinkNext[size_t(cadeia.Tail)] = row;
    else
        cadeia.Head = row;
    // Rows are appended at the tail, which keeps each chain in the order its rows were linked.
    cadeia.Tail = row;
}

void TMemTable::LinkRemove(int row)
{
    if (FLinkField < 0 || FColumns[size_t(FLinkField)].Null[size_t(row)])
        return;
    const auto it = FLinkChains.find(LinkKeyOf(row));
    if (it == FLinkChains.end())
        return;
    const int ant = FLinkPrev[size_t(row)], prox = FLinkNext[size_t(row)];
    if (ant >= 0)
        FLinkNext[size_t(ant)] = prox;
    else
        it->Head = prox;
    if (prox >= 0)
        FLinkPrev[size_t(prox)] = ant;
    else
        it->Tail = ant;
    FLinkPrev[size_t(row)] = FLinkNext[size_t(row)] = -1;
    // An emptied chain is erased, so FLinkChains holds only keys that still have rows.
    if (it->Head < 0)
        FLinkChains.erase(it);
}

void TMemTable::MasterChanged()
{
    if (!Active() || !FMaster)
        return;
    bool nulo = true;
    qint64 chave = 0;
    // An inactive master counts as a null key, which gives an empty detail.
    if (FMaster->Active()) {
        const TPending v = FMaster->CurrentValue(FMasterField);
        nulo = v.Null;
        chave = v.I;
    }
    // With a clean view and an unchanged key nothing happens; two null keys count as equal
    // whatever FRangeKey holds.
    if (!FViewDirty && nulo == FRangeNull && (nulo || chave == FRangeKey))
        return;
    CheckBrowseMode();
    FRangeNull = nulo;
    FRangeKey = chave;
    RebuildView();
    RecomputeAggregates();
    // After a master change the detail always goes to its first row, unlike FilterChanged, which
    // keeps a row that stays visible.
    FCurPos = FView.empty() ? -1 : 0;
    FCurRow = FView.empty() ? -1 : FView[0];
    FBof = true;
    FEof = FView.empty();
    NotifyReset();
    NotifyAggregates();
    NotifyDetails();
    Fire(AfterScroll);
}

void TMemTable::NotifyDetails()
{
    // Each detail compares the master's value against its own range, so only details whose key
    // changed rebuild, and their own details follow in turn.
    for (TMemTable* d : FDetails)
        d->MasterChanged();
}
