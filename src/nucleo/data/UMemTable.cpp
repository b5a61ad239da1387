// TMemTable's frame: construction, the fields, opening and closing, the checks that operations
// start with, and the notifications to views and the events through which the other parts report.

#include "data/UMemTable.h"

#include "common/UErros.h"
#include "data/UMemFilter.h"

// ================================================================================================
// TMemTable: structure

TMemTable::TMemTable(const QString& name, QObject* parent)
    : QObject(parent)
    , FName(name)
{
    // The table can then be found by name among its parent's QObject children.
    setObjectName(name);
}

// Unhooks both ways, so neither a master nor a detail keeps a pointer to a destroyed table.
TMemTable::~TMemTable()
{
    if (FMaster)
        std::erase(FMaster->FDetails, this);
    for (TMemTable* d : FDetails)
        d->FMaster = nullptr;
}

// Only allowed while closed, because CreateDataSet sizes the columns from the fields. Names must
// be unique ignoring case, since FindField falls back to a case-blind match. A text field with
// size 0 or less gets 20, and other types get 0. FIndex is the field's position, used as its
// column number.
TMemField* TMemTable::AddField(const QString& name, TFieldType type, int size)
{
    if (Active())
        throw ETabela(QStringLiteral("Não é possível criar o campo '%1' com a tabela '%2' aberta").arg(name, FName));
    if (FindField(name))
        throw ETabela(QStringLiteral("O campo '%1' já existe na tabela '%2'").arg(name, FName));
    auto f = std::make_unique<TMemField>();
    f->FTable = this;
    f->FName = name;
    f->FType = type;
    f->FSize = type == TFieldType::String ? (size > 0 ? size : 20) : 0;
    f->FIndex = int(FFields.size());
    FFields.push_back(std::move(f));
    return FFields.back().get();
}

TMemField* TMemTable::FindField(const QString& name) const
{
    // Names are nearly always written as declared, and the events of every stored row look fields
    // up: the exact spelling is tried first, at the price of a length check per field.
    for (const auto& f : FFields)
        if (f->FName == name)
            return f.get();
    // Second pass for a different letter case: "Codigo" finds "codigo".
    for (const auto& f : FFields)
        if (f->FName.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TMemField* TMemTable::FieldByName(const QString& name) const
{
    if (TMemField* f = FindField(name))
        return f;
    throw ETabela(QStringLiteral("%1: campo '%2' não encontrado").arg(FName, name));
}

// Also works on an open table and starts it over. Rows, texts, deleted flags, the view and the
// link chains are all dropped, aggregate sums are zeroed, and the cursor is left at no row with
// Bof and Eof set. The order comes from the index name when one is set. An undefined index name
// leaves the previous order fields as they were.
void TMemTable::CreateDataSet()
{
    if (FFields.empty())
        throw ETabela(QStringLiteral("A tabela '%1' não tem campos").arg(FName));
    FColumns.assign(FFields.size(), TColumn{});
    FText.clear();
    FTextGarbage = 0;
    FDeleted.clear();
    FNatural.clear();
    FView.clear();
    FViewDirty = false;
    FRowCount = 0;
    FMemberCount = 0;
    FLinkChains.clear();
    FLinkNext.clear();
    FLinkPrev.clear();
    FBuffer.assign(FFields.size(), TPending{});
    FBufferSet.assign(FFields.size(), 0);
    for (auto& a : FAggregates) {
        a->FSum.Clear();
        a->FCount = 0;
    }
    FCurRow = FCurPos = -1;
    FBof = FEof = true;
    FState = TTableState::Browse;
    if (!FIndexName.isEmpty()) {
        if (const TIndexDef* d = FindIndexDef(FIndexName)) {
            ParseOrderFields(d->Fields, FOrderFields);
            FOrderDesc.assign(FOrderFields.size(), d->Descending);
        }
    } else {
        ParseOrderFields(FIndexFieldNames, FOrderFields);
        FOrderDesc.assign(FOrderFields.size(), 0);
    }
    // A detail starts from a null range before MasterChanged runs, so it never shows rows of a
    // stale key.
    if (FMaster) {
        FRangeNull = true;
        MasterChanged();
    }
    NotifyReset();
    NotifyState();
    NotifyAggregates();
}

// Does nothing when already closed. Fields, aggregates, index definitions and the filter stay in
// place, so CreateDataSet can reopen the table. Unlike CreateDataSet, it also tells the details.
void TMemTable::Close()
{
    if (!Active())
        return;
    FState = TTableState::Inactive;
    FColumns.clear();
    FText.clear();
    FDeleted.clear();
    FNatural.clear();
    FView.clear();
    FRowCount = FMemberCount = 0;
    FLinkChains.clear();
    FLinkNext.clear();
    FLinkPrev.clear();
    FCurRow = FCurPos = -1;
    FBof = FEof = true;
    for (auto& a : FAggregates) {
        a->FSum.Clear();
        a->FCount = 0;
    }
    NotifyReset();
    NotifyState();
    NotifyAggregates();
    NotifyDetails();
}

// ================================================================================================
// checks

void TMemTable::CheckActive() const
{
    if (!Active())
        throw ETabela(QStringLiteral("A tabela '%1' não está aberta").arg(FName));
}

void TMemTable::CheckEditing() const
{
    CheckActive();
    if (!IsEditing())
        throw ETabela(QStringLiteral("A tabela '%1' não está em modo de edição ou inserção").arg(FName));
}

// ================================================================================================
// display

void TMemTable::DisableControls() { ++FDisableCount; }

// Calls nest, and an extra call at zero is ignored. Only the outermost call sends anything, and
// only if something was held back meanwhile. It then sends one reset, state change and aggregate
// change, which covers any row and cursor notices that were held back.
void TMemTable::EnableControls()
{
    if (FDisableCount == 0)
        return;
    if (--FDisableCount == 0 && FChangedWhileDisabled) {
        FChangedWhileDisabled = false;
        emit ViewReset();
        emit StateChanged();
        emit AggregatesChanged();
    }
}

void TMemTable::NotifyReset()
{
    if (FDisableCount > 0)
        FChangedWhileDisabled = true;
    else
        emit ViewReset();
}

// A negative position, meaning a row out of view, sends nothing.
void TMemTable::NotifyRow(int viewPos)
{
    if (FDisableCount > 0)
        FChangedWhileDisabled = true;
    else if (viewPos >= 0)
        emit RowChanged(viewPos);
}

void TMemTable::NotifyCurrentRow()
{
    // The position is looked up only when someone is listening: during a bulk change with the
    // display off it could cost a rebuild of the view per row.
    if (FDisableCount > 0)
        FChangedWhileDisabled = true;
    else
        NotifyRow(FState == TTableState::Insert ? FInsertPos : RecNo() - 1);
}

void TMemTable::NotifyCursor(int oldPos, int newPos)
{
    if (FDisableCount > 0)
        FChangedWhileDisabled = true;
    else
        emit CursorMoved(oldPos, newPos);
}

void TMemTable::NotifyState()
{
    if (FDisableCount > 0)
        FChangedWhileDisabled = true;
    else
        emit StateChanged();
}

// With no aggregates nothing is sent or remembered, not even while controls are disabled.
void TMemTable::NotifyAggregates()
{
    if (FAggregates.empty())
        return;
    if (FDisableCount > 0)
        FChangedWhileDisabled = true;
    else
        emit AggregatesChanged();
}

// An event that was never assigned is skipped.
void TMemTable::Fire(const TEvent& event)
{
    if (event)
        event(*this);
}
