// TMemTable's editing: the browse, edit and insert states of the current row, storing or dropping
// its pending values (Post, Cancel), deleting and emptying, with the Before* / After* events each
// step fires and the view kept in step with the change.

#include "data/UMemTable.h"

#include "common/UErros.h"

#include <algorithm>

// ================================================================================================
// editing

void TMemTable::SetState(TTableState state)
{
    // Listeners are told only when the state really changes.
    if (FState == state)
        return;
    FState = state;
    NotifyState();
}

void TMemTable::Append() { DoInsert(true); }
void TMemTable::Insert() { DoInsert(false); }

void TMemTable::DoInsert(bool append)
{
    CheckActive();
    // Before the new row starts, any pending edit is posted if modified and cancelled otherwise.
    CheckBrowseMode();
    Fire(BeforeInsert);
    Fire(BeforeScroll);
    // Cancel returns to this row. Post places an inserted row just before it in the natural order.
    FRowBeforeInsert = FCurRow;
    FInsertAppend = append;
    if (append) {
        // Append puts the new row after the last one. Insert puts it at the current position, or
        // at 0 when there is none.
        FInsertPos = RecordCount();
    } else {
        EnsureView();
        FInsertPos = FCurPos >= 0 ? FCurPos : 0;
    }
    // The buffer starts all null and unassigned, and CurrentValue reads every field from it while
    // in Insert.
    std::fill(FBuffer.begin(), FBuffer.end(), TPending{});
    std::fill(FBufferSet.begin(), FBufferSet.end(), 0);
    if (FMaster && FLinkField >= 0 && FMaster->Active()) {
        // A new line belongs to the master's current row.
        const TPending chave = FMaster->CurrentValue(FMasterField);
        FBuffer[size_t(FLinkField)] = chave;
    }
    // No stored row is current until Post creates one.
    FCurRow = -1;
    FCurPos = -1;
    FBof = FEof = false;
    SetState(TTableState::Insert);
    NotifyReset();
    NotifyDetails();
    // While this is set, Cancel does not fire AfterScroll, because this method fires it itself
    // below.
    FInNewRecord = true;
    try {
        Fire(OnNewRecord);
    } catch (...) {
        FInNewRecord = false;
        if (FState == TTableState::Insert)
            Cancel();
        throw;
    }
    FInNewRecord = false;
    // Defaults set in OnNewRecord do not count as changes. If nothing else is assigned,
    // CheckBrowseMode cancels the row rather than posting it.
    FModified = false;
    if (FState != TTableState::Insert) {
        // The new row was refused while it was being set up: the old row is current again.
        Fire(AfterScroll);
        return;
    }
    Fire(AfterInsert);
    Fire(AfterScroll);
}

void TMemTable::Edit()
{
    CheckActive();
    if (IsEditing())
        return;
    // With no current row, Edit starts an insert instead.
    if (FCurRow < 0) {
        Insert();
        return;
    }
    Fire(BeforeEdit);
    // Nothing is copied: a field not assigned since is read where it is stored (CurrentValue).
    std::fill(FBufferSet.begin(), FBufferSet.end(), 0);
    FModified = false;
    SetState(TTableState::Edit);
    Fire(AfterEdit);
}

void TMemTable::CheckBrowseMode()
{
    CheckActive();
    if (!IsEditing())
        return;
    if (FModified)
        Post();
    else
        Cancel();
}

void TMemTable::Post()
{
    CheckActive();
    if (!IsEditing())
        return;
    Fire(BeforePost);
    // A BeforePost handler may have ended the edit itself, for example with Cancel, leaving
    // nothing to post.
    if (!IsEditing())
        return;
    const bool novo = FState == TTableState::Insert;
    // This is the position before the post, used to pick a neighbour if the row leaves the view.
    // It is -1 when the view is stale and positions mean nothing.
    const int posAntes = FViewDirty ? -1 : (novo ? FInsertPos : FCurPos);
    int linha;
    bool eraMembro = false, ordemMudou = false;
    if (novo) {
        linha = NewStoredRow();
        for (size_t f = 0; f < FFields.size(); ++f)
            WriteStored(linha, int(f), FBuffer[f]);
        // An append, or an insert made with no current row, goes at the end of the natural order.
        // Any other insert goes just before the row that was current at Insert.
        if (FInsertAppend || FRowBeforeInsert < 0) {
            FNatural.push_back(linha);
        } else {
            // If that row is no longer in FNatural, find returns end and the new row is appended.
            const auto it = std::find(FNatural.begin(), FNatural.end(), FRowBeforeInsert);
            FNatural.insert(it, linha);
        }
        LinkInsert(linha);
    } else {
        linha = FCurRow;
        eraMembro = IsMember(linha);
        // The old values leave the aggregates here, and the new values are added after the write.
        if (eraMembro)
            AggregateAdd(linha, -1);
        // Only an assigned field whose value really differs counts as an order change. Assigning
        // the same value again keeps the view as it is.
        for (int f : FOrderFields)
            if (FBufferSet[size_t(f)] && !SameStored(linha, f, FBuffer[size_t(f)]))
                ordemMudou = true;
        const bool ligacaoMudou = FLinkField >= 0 && FBufferSet[size_t(FLinkField)]
            && !SameStored(linha, FLinkField, FBuffer[size_t(FLinkField)]);
        // The row leaves its chain while the old link value is still stored. It joins the chain of
        // the new value after the write.
        if (ligacaoMudou)
            LinkRemove(linha);
        for (size_t f = 0; f < FFields.size(); ++f)
            if (FBufferSet[f])
                WriteStored(linha, int(f), FBuffer[f]);
        if (ligacaoMudou)
            LinkInsert(linha);
    }
    const bool membro = IsMember(linha);
    if (membro)
        AggregateAdd(linha, +1);
    // Example: a row that was a member and no longer is lowers the count by one, and a new member
    // raises it by one.
    FMemberCount += (membro ? 1 : 0) - (eraMembro ? 1 : 0);

    std::fill(FBufferSet.begin(), FBufferSet.end(), 0);
    FModified = false;
    FInsertPos = -1;
    FCurRow = linha;
    // The state is set directly here, and NotifyState below reports it once the view is settled.
    FState = TTableState::Browse;

    // Keep the view in step without rebuilding it when the change allows.
    bool estrutura = novo;
    if (!FViewDirty) {
        const auto insereOrdenado = [&] {
            const auto it = std::lower_bound(
                FView.begin(), FView.end(), linha, [&](int x, int r) { return CompareRows(x, r) < 0; });
            FCurPos = int(it - FView.begin());
            FView.insert(it, linha);
        };
        if (novo) {
            if (membro) {
                // A natural-order append goes at the end of the view. A sorted view takes the row
                // by binary search, which works because CompareRows orders every pair of rows. Any
                // other case, such as a natural-order insert or disabled updates, marks the view
                // stale.
                if (OrderIsNatural() && FInsertAppend) {
                    FView.push_back(linha);
                    FCurPos = int(FView.size()) - 1;
                } else if (!OrderIsNatural() && FDisableCount == 0) {
                    insereOrdenado();
                } else {
                    FViewDirty = true;
                }
            }
        } else if (eraMembro != membro || (membro && ordemMudou && !OrderIsNatural())) {
            // Here membership changed, or an order field changed under a sort. The row is taken
            // out at its position and, if still a member, put back in sorted order. A natural
            // order cannot place it without a rebuild, so the view goes stale.
            estrutura = true;
            if (FCurPos >= 0 && FCurPos < int(FView.size()) && FView[size_t(FCurPos)] == linha && FDisableCount == 0) {
                FView.erase(FView.begin() + FCurPos);
                FCurPos = -1;
                if (membro) {
                    if (OrderIsNatural())
                        FViewDirty = true;
                    else
                        insereOrdenado();
                }
            } else {
                // When the current position does not hold this row, or updates are disabled, the
                // view is rebuilt when next needed.
                FViewDirty = true;
            }
        }
    }
    if (!membro) {
        // The row no longer shows (or never did): its neighbour becomes the current row.
        EnsureView();
        if (FView.empty()) {
            FCurRow = FCurPos = -1;
        } else {
            // Example: with posAntes 4 and five rows before, the view now has four rows, so
            // position 3, the last, becomes current.
            FCurPos = std::clamp(posAntes < 0 ? 0 : posAntes, 0, int(FView.size()) - 1);
            FCurRow = FView[size_t(FCurPos)];
        }
    }
    NotifyState();
    if (estrutura)
        NotifyReset();
    else
        NotifyRow(FViewDirty ? -1 : FCurPos);
    NotifyAggregates();
    NotifyDetails();
    Fire(AfterPost);
    // AfterScroll fires only when another row became current, as when the posted row left the
    // view.
    if (FCurRow != linha)
        Fire(AfterScroll);
}

void TMemTable::Cancel()
{
    CheckActive();
    if (!IsEditing())
        return;
    Fire(BeforeCancel);
    const bool eraInsercao = FState == TTableState::Insert;
    std::fill(FBufferSet.begin(), FBufferSet.end(), 0);
    FModified = false;
    FState = TTableState::Browse;
    if (eraInsercao) {
        FInsertPos = -1;
        // The row current before Insert is restored if it still exists and shows. Otherwise the
        // first row of the view becomes current, or none.
        FCurRow = (FRowBeforeInsert >= 0 && FRowBeforeInsert < FRowCount && IsMember(FRowBeforeInsert))
            ? FRowBeforeInsert
            : -1;
        EnsureView();
        FCurPos = -1;
        if (FCurRow >= 0) {
            const auto it = std::find(FView.begin(), FView.end(), FCurRow);
            FCurPos = it == FView.end() ? -1 : int(it - FView.begin());
        }
        if (FCurPos < 0 && !FView.empty()) {
            FCurPos = 0;
            FCurRow = FView[0];
        }
        FBof = FEof = FView.empty();
        NotifyReset();
    } else {
        // An edit being cancelled changed no stored value, so only the current row is repainted.
        NotifyCurrentRow();
    }
    NotifyState();
    NotifyDetails();
    Fire(AfterCancel);
    if (eraInsercao && !FInNewRecord)
        Fire(AfterScroll);
}

void TMemTable::Delete()
{
    CheckActive();
    // A row being inserted is not stored yet, so deleting it only cancels it.
    if (FState == TTableState::Insert) {
        Cancel();
        return;
    }
    // A pending edit is dropped before the stored row is deleted.
    if (FState == TTableState::Edit)
        Cancel();
    if (FCurRow < 0)
        throw ETabela(QStringLiteral("Não há registro para excluir em '%1'").arg(FName));
    Fire(BeforeDelete);
    // The view is brought up to date first, so FCurPos is the row's real position.
    EnsureView();
    const int linha = FCurRow, pos = FCurPos;
    AggregateAdd(linha, -1);
    --FMemberCount;
    LinkRemove(linha);
    // The row stays in storage, flagged deleted, so the indexes of other rows do not change. Its
    // text is reclaimed at the next CompactText.
    FDeleted[size_t(linha)] = 1;
    std::erase(FNatural, linha);
    if (pos >= 0)
        FView.erase(FView.begin() + pos);
    if (FView.empty()) {
        FCurRow = FCurPos = -1;
        FBof = FEof = true;
    } else {
        // The next row slides into the deleted row's position; if the last row was deleted, the
        // new last row becomes current. Example: position 4 of five becomes position 3 of four.
        FCurPos = std::min(pos < 0 ? 0 : pos, int(FView.size()) - 1);
        FCurRow = FView[size_t(FCurPos)];
    }
    NotifyReset();
    NotifyAggregates();
    NotifyDetails();
    Fire(AfterDelete);
    Fire(AfterScroll);
}

void TMemTable::EmptyDataSet()
{
    CheckActive();
    // Pending changes are dropped, not posted: the rows are going away anyway.
    if (IsEditing()) {
        std::fill(FBufferSet.begin(), FBufferSet.end(), 0);
        FModified = false;
        FInsertPos = -1;
        FState = TTableState::Browse;
        NotifyState();
    }
    // Swapping with empty vectors frees their memory, which clear alone would keep.
    for (auto& c : FColumns)
        c = TColumn{};
    std::vector<char16_t>().swap(FText);
    FTextGarbage = 0;
    std::vector<uint8_t>().swap(FDeleted);
    std::vector<int>().swap(FNatural);
    FView.clear();
    FView.shrink_to_fit();
    FViewDirty = false;
    FRowCount = FMemberCount = 0;
    FLinkChains.clear();
    std::vector<int>().swap(FLinkNext);
    std::vector<int>().swap(FLinkPrev);
    // The aggregates are zeroed directly rather than by subtracting each row.
    for (auto& a : FAggregates) {
        a->FSum.Clear();
        a->FCount = 0;
    }
    FCurRow = FCurPos = -1;
    FBof = FEof = true;
    NotifyReset();
    NotifyAggregates();
    NotifyDetails();
}
