#pragma once
// In-memory table: typed fields, one current row with browse / edit / insert states, row events,
// a filtered and ordered view of the rows, named indexes, a detail view that follows the current
// row of a master table, and sum aggregates over the rows in view.
//
// Usage:
//   TMemTable t;
//   t.AddField("codigo", TFieldType::Integer);
//   t.AddField("nome", TFieldType::String, 120);
//   t.CreateDataSet();
//   t.Append(); t.FieldByName("codigo")->SetAsInteger(1); t.Post();
//   for (t.First(); !t.Eof(); t.Next()) ...
//
// Storage is by column (values and a null flag per field, texts in one shared buffer), so a row
// costs about the size of its data. The view (rows that pass the filter and the master range, in
// index order) is kept as a list of row numbers and rebuilt lazily when a change cannot be applied
// in place; aggregates are kept exact and up to date on every post without rescanning.
//
// Fields, aggregates, index definitions and the scope helpers have their own headers, included
// here (UMemCampo.h, UMemAgregado.h, UMemTableVisao.h). TMemTable's code is split by concern:
// UMemTable.cpp (structure, opening, notifications), UMemTableColunas.cpp (column storage),
// UMemTableEstados.cpp (editing and row events), UMemTableVisao.cpp (filter, navigation, master /
// detail), UMemTableOrdem.cpp (sorting and indexes) and UMemAgregado.cpp (aggregates).

#include "data/UMemAgregado.h"
#include "data/UMemCampo.h"
#include "data/UMemTableVisao.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum class TTableState { Inactive, Browse, Edit, Insert };

class TFilterExpr;

class TMemTable : public QObject {
    Q_OBJECT
public:
    using TEvent = std::function<void(TMemTable&)>;

    explicit TMemTable(const QString& name = QString(), QObject* parent = nullptr);
    ~TMemTable() override;

    const QString& Name() const { return FName; }

    // --- structure ----------------------------------------------------------------------------
    TMemField* AddField(const QString& name, TFieldType type, int size = 0);
    TMemAggregate* AddAggregate(const QString& name, const QString& expression);
    void CreateDataSet(); // opens the table, empty
    void Close();
    bool Active() const { return FState != TTableState::Inactive; }

    int FieldCount() const { return int(FFields.size()); }
    TMemField* Field(int index) const { return FFields[size_t(index)].get(); }
    TMemField* FindField(const QString& name) const;
    TMemField* FieldByName(const QString& name) const; // throws ETabela when missing
    TMemAggregate* FindAggregate(const QString& name) const;
    TMemAggregate* AggregateByName(const QString& name) const;

    // --- state and navigation -------------------------------------------------------------------
    TTableState State() const { return FState; }
    bool IsEditing() const { return FState == TTableState::Edit || FState == TTableState::Insert; }
    int RecordCount() const;   // rows in view (a pending insert not counted)
    int StoredRowCount() const { return FRowCount; } // deleted ones included
    bool IsDeletedRow(int row) const { return FDeleted[size_t(row)] != 0; }
    int RecNo() const;         // 1-based position of the current row in view; 0 when none
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    int CurrentRow() const { return FCurRow; } // stored row number of the current row, -1 when none

    void First();
    void Last();
    void Next();
    void Prior();
    void MoveBy(int distance);
    void SetRecNo(int recNo);
    // Makes a stored row in view current; false when it is not in view. dica: the view position
    // where the row is expected, looked at first (a walk over many rows stays linear).
    bool GotoRow(int row, int dica = -1);
    bool Locate(const QString& fieldName, const QVariant& value);
    // Look-up through the current index (its fields in order): moves to the first row in view
    // whose index fields equal the keys.
    bool FindKey(const QVariantList& keys);

    // --- editing --------------------------------------------------------------------------------
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode(); // posts pending changes
    void EmptyDataSet();
    void Reserve(int rows); // room for this many stored rows, ahead of a bulk load
    bool Modified() const { return FModified; }

    // --- events (fired as the platform grids expect) --------------------------------------------
    TEvent BeforeInsert, AfterInsert, OnNewRecord;
    TEvent BeforeEdit, AfterEdit;
    TEvent BeforePost, AfterPost;
    TEvent BeforeCancel, AfterCancel;
    TEvent BeforeDelete, AfterDelete;
    TEvent BeforeScroll, AfterScroll;

    // --- filter ---------------------------------------------------------------------------------
    // Forms: field = value, field <> value (and < <= > >=), field like 'pattern' (% and _,
    // blind to accents and letter case), joined by "and" / "or", with parentheses. Numbers are read
    // the regional way (separators included), and with "." as the decimal point when they do not
    // read so. An expression that cannot be read throws ETabela and leaves the filter as it was.
    void SetFilter(const QString& expression);
    const QString& Filter() const { return FFilterText; }
    void SetFiltered(bool value);
    bool Filtered() const { return FFiltered; }
    // A test of each stored row, joined to the expression by "and" while the table is filtered, for
    // what an expression cannot say (a row's state kept outside the table). RefreshFilter() applies
    // it again after what it reads has changed.
    std::function<bool(int row)> OnFilterRecord;
    void RefreshFilter();

    // --- indexes --------------------------------------------------------------------------------
    void AddIndex(const QString& name, const QString& fields, bool descending = false);
    void DeleteIndex(const QString& name);
    const TIndexDef* FindIndexDef(const QString& name) const;
    QStringList IndexNames() const;
    void SetIndexDescending(const QString& name, bool descending);
    void SetIndexName(const QString& name); // "" = the order in which rows were added
    const QString& IndexName() const { return FIndexName; }
    void SetIndexFieldNames(const QString& fields); // ascending on the fields; "" = added order
    const QString& IndexFieldNames() const { return FIndexFieldNames; }

    // --- master / detail ------------------------------------------------------------------------
    // The view holds only the rows whose detailField equals masterField of the master's current
    // row, in the order they were added; a new row gets the link value. Integer fields only.
    void SetMasterSource(TMemTable* master, const QString& masterField, const QString& detailField);

    // The stored rows of the master's current row in the detail's order, whatever the filter: a
    // search hides rows from view, never from the master row they belong to.
    std::vector<int> MasterRangeRows() const;
    // The same for the master row whose link value is chave, wherever the master stands.
    std::vector<int> RowsOfMasterKey(qint64 chave) const;

    // --- display --------------------------------------------------------------------------------
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // --- view access for models -----------------------------------------------------------------
    int RowAt(int viewPos) const; // stored row at a view position
    int InsertPosition() const { return FState == TTableState::Insert ? FInsertPos : -1; }
    bool RowPassesFilter(int row) const;
    QStringView StoredStringView(int row, int field) const;
    // Date-times are kept as wall-clock values (no time zone): day number * 86400000 + msecs.
    static qint64 DateTimeKey(const QDateTime& value);
    static QDateTime DateTimeFromKey(qint64 key);

signals:
    // Notifications for views; none are sent while controls are disabled: EnableControls then
    // sends ViewReset.
    void ViewReset();
    void RowChanged(int viewPos);
    void CursorMoved(int oldPos, int newPos);
    void StateChanged();
    void AggregatesChanged();

private:
    friend class TMemField;
    friend class TFilterExpr;

    struct TStrRef {
        uint32_t Offset = 0;
        uint32_t Length = 0;
    };
    struct TColumn {
        std::vector<int32_t> I32;
        std::vector<int16_t> I16;
        std::vector<double> F64;
        std::vector<int64_t> I64;
        std::vector<uint8_t> Bool;
        std::vector<TStrRef> Str;
        std::vector<uint8_t> Null;
    };
    struct TPending {
        bool Null = true;
        qint64 I = 0;
        double F = 0;
        QString S;
    };
    struct TLinkChain {
        int Head = -1;
        int Tail = -1;
    };

    QString FName;
    std::vector<std::unique_ptr<TMemField>> FFields;
    std::vector<std::unique_ptr<TMemAggregate>> FAggregates;
    std::vector<TColumn> FColumns;
    std::vector<char16_t> FText;   // all stored texts
    size_t FTextGarbage = 0;       // characters of texts that were overwritten
    std::vector<uint8_t> FDeleted; // per stored row
    int FRowCount = 0;             // stored rows, deleted ones included
    std::vector<int> FNatural;     // live rows in the order they were added / inserted

    TTableState FState = TTableState::Inactive;
    std::vector<TPending> FBuffer; // pending values while editing
    std::vector<uint8_t> FBufferSet; // fields assigned since Edit / Insert began
    int FCurRow = -1;
    mutable int FCurPos = -1;       // view position of FCurRow; valid when the view is clean
    int FInsertPos = -1;            // where a pending insert shows in the view
    int FRowBeforeInsert = -1;
    bool FInsertAppend = false;
    bool FBof = true, FEof = true;

    // view
    mutable std::vector<int> FView;
    mutable bool FViewDirty = false;
    QString FFilterText;
    bool FFiltered = false;
    std::unique_ptr<TFilterExpr> FFilterExpr;
    std::vector<TIndexDef> FIndexDefs;
    QString FIndexName;
    QString FIndexFieldNames;
    std::vector<int> FOrderFields;    // fields of the current order; empty = added order
    std::vector<uint8_t> FOrderDesc;  // per order field

    // master / detail
    TMemTable* FMaster = nullptr;
    int FMasterField = -1;
    int FLinkField = -1;
    std::vector<TMemTable*> FDetails;
    QHash<qint64, TLinkChain> FLinkChains;
    std::vector<int> FLinkNext, FLinkPrev; // per stored row
    bool FRangeNull = true;
    qint64 FRangeKey = 0;

    int FDisableCount = 0;
    bool FChangedWhileDisabled = false;
    int FMemberCount = 0;           // rows in view, kept without rebuilding the view
    bool FModified = false;
    bool FInNewRecord = false;

    // helpers
    void CheckActive() const;
    void CheckEditing() const;
    void SetState(TTableState state);
    TPending ReadStored(int row, int field) const;
    void WriteStored(int row, int field, const TPending& value);
    TPending CurrentValue(int field) const;
    void SetPendingValue(int field, TPending value);
    void StoreString(int row, int field, const QString& s);
    void CompactText();
    int NewStoredRow();

    bool InRange(int row) const;
    bool IsMember(int row) const { return !FDeleted[size_t(row)] && InRange(row) && RowPassesFilter(row); }
    void EnsureView() const;
    void RebuildView() const;
    void SortRows(std::vector<int>& rows) const;
    int CompareRows(int a, int b) const;
    void RecomputeAggregates();
    void AggregateAdd(int row, int sign);
    void Navigate(int viewPos, bool bof, bool eof);
    int LinhaNaPosicao(int viewPos) const;             // stored row at a view position, -1 when none
    int PosicaoDaLinha(int row, int padrao) const;     // its view position now, padrao when not in view
    void FilterChanged();
    bool OrderIsNatural() const;
    bool SameStored(int row, int field, const TPending& value) const;
    int CompareField(int field, int a, int b) const;
    void DoInsert(bool append);

    void LinkInsert(int row);
    void LinkRemove(int row);
    qint64 LinkKeyOf(int row) const;
    void MasterChanged();
    void NotifyDetails();

    void NotifyReset();
    void NotifyRow(int viewPos);
    void NotifyCurrentRow();
    void NotifyCursor(int oldPos, int newPos);
    void NotifyState();
    void NotifyAggregates();
    void Fire(const TEvent& event);
    void ApplyOrder(const QString& fields, const std::vector<uint8_t>& descending);
    void ParseOrderFields(const QString& fields, std::vector<int>& out) const;
};
