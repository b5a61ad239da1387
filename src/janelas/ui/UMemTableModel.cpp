#include "ui/UMemTableModel.h"

#include "common/UErros.h"
#include "common/UDialogos.h"
#include "data/UMemTable.h"

TMemTableModel::TMemTableModel(TMemTable* table, const QString& name, QObject* parent)
    : QAbstractTableModel(parent)
    , FTable(table)
{
    setObjectName(name);
    connect(FTable, &QObject::destroyed, this, [this] {
        beginResetModel();
        FTable = nullptr;
        endResetModel();
    });
    connect(FTable, &TMemTable::ViewReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(FTable, &TMemTable::RowChanged, this, [this](int pos) {
        if (pos >= 0 && pos < rowCount())
            LinhaMudou(pos);
    });
    connect(FTable, &TMemTable::CursorMoved, this, [this](int oldPos, int newPos) {
        if (oldPos >= 0 || newPos >= 0)
            emit IndicadoresMudaram(qMax(0, qMin(oldPos, newPos)), qMax(0, qMax(oldPos, newPos)));
        emit CurrentRowChanged(CurrentRow());
    });
    connect(FTable, &TMemTable::StateChanged, this, [this] {
        const int linha = CurrentRow();
        if (linha >= 0 && linha < rowCount()) {
            emit IndicadoresMudaram(linha, linha);
            LinhaMudou(linha);
        }
    });
}

void TMemTableModel::LinhaMudou(int linha)
{
    // Cell by cell: a view repaints just the cell for a one-cell change, but the whole of what it
    // shows for a wider one, and a row changes at every stored edit.
    for (int c = 0; c < int(FColumns.size()); ++c)
        emit dataChanged(index(linha, c), index(linha, c));
}

void TMemTableModel::MarcasMudaram()
{
    const int n = rowCount();
    if (n > 0)
        emit IndicadoresMudaram(0, n - 1);
}

void TMemTableModel::SetColumns(const QList<TGridColumn>& columns)
{
    beginResetModel();
    FColumns = columns;
    FFieldIndex.clear();
    for (const auto& c : FColumns) {
        const TMemField* f = FTable->FindField(c.FieldName);
        FFieldIndex << (f ? f->Index() : -1);
    }
    endResetModel();
}

int TMemTableModel::ColumnOfField(const QString& fieldName) const
{
    // The length first: names of another length never match, and the events of every row visited
    // look a column up.
    for (int i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].FieldName.size() == fieldName.size()
            && FColumns[i].FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TMemField* TMemTableModel::FieldOfColumn(int column) const
{
    if (!FTable || column < 0 || column >= FFieldIndex.size() || FFieldIndex[column] < 0)
        return nullptr;
    return FTable->Field(FFieldIndex[column]);
}

void TMemTableModel::ColumnChanged(int column)
{
    // While the table's controls are off the views hear nothing; turning them on resets the model,
    // which reads every column again. Not headerDataChanged: a view lays out and paints all of
    // itself for it, and the button changes whenever the user steps between items with and
    // without a grid.
    if (FTable && FTable->ControlsDisabled())
        return;
    const int linha = CurrentRow();
    if (linha >= 0 && linha < rowCount())
        emit dataChanged(index(linha, column), index(linha, column));
}

int TMemTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !FTable || !FTable->Active())
        return 0;
    return FTable->RecordCount() + (FTable->State() == TTableState::Insert ? 1 : 0);
}

int TMemTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

int TMemTableModel::CurrentRow() const
{
    if (!FTable || !FTable->Active())
        return -1;
    return FTable->RecNo() - 1;
}

int TMemTableModel::StoredRowAt(int modelRow) const
{
    const int pendente = FTable->InsertPosition();
    if (pendente >= 0) {
        if (modelRow == pendente)
            return -1;
        if (modelRow > pendente)
            --modelRow;
    }
    const int linha = FTable->RowAt(modelRow);
    return linha < 0 ? -2 : linha;
}

bool TMemTableModel::IsCurrentPending(int modelRow) const
{
    return FTable->IsEditing() && modelRow == CurrentRow();
}

QVariant TMemTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= FColumns.size())
        return QVariant();
    const TGridColumn& coluna = FColumns[index.column()];
    const TMemField* campo = FieldOfColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (!campo)
            return QVariant();
        const bool edicao = role == Qt::EditRole;
        if (IsCurrentPending(index.row()))
            return edicao ? campo->Text() : campo->DisplayText();
        const int linha = StoredRowAt(index.row());
        if (linha < 0)
            return QVariant();
        return edicao ? campo->StringAt(linha) : campo->DisplayTextAt(linha);
    }
    case Qt::TextAlignmentRole:
        if (campo && campo->DataType() != TFieldType::String && campo->DataType() != TFieldType::Boolean
            && campo->DataType() != TFieldType::DateTime)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (coluna.Color.isValid())
            return coluna.Color;
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TMemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= FColumns.size())
            return QVariant();
        const TGridColumn& c = FColumns[section];
        if (role == Qt::DisplayRole) {
            if (!c.Title.isEmpty())
                return c.Title;
            const TMemField* f = FieldOfColumn(section);
            return f ? f->DisplayName() : c.FieldName;
        }
        if (role == Qt::TextAlignmentRole)
            return int(c.TitleAlignment);
        return QVariant();
    }
    const auto marca = [&]() -> std::optional<TMarcaLinha> {
        if (!FMarcas || !FTable)
            return std::nullopt;
        const int armazenada = StoredRowAt(section);
        return armazenada >= 0 ? FMarcas(armazenada) : std::nullopt;
    };
    if (role == Qt::ToolTipRole || role == Qt::ForegroundRole) {
        const std::optional<TMarcaLinha> m = marca();
        if (!m)
            return QVariant();
        return role == Qt::ToolTipRole ? QVariant(m->Dica) : QVariant(m->Cor);
    }
    if (role == Qt::DisplayRole) {
        // Row indicator: the current row, and whether it is being edited or is a new row; another
        // row shows its mark, if it has one.
        if (!FTable)
            return QString();
        if (section != CurrentRow()) {
            const std::optional<TMarcaLinha> m = marca();
            return m ? m->Simbolo : QString();
        }
        switch (FTable->State()) {
        case TTableState::Edit:
            return QStringLiteral("✎");
        case TTableState::Insert:
            return QStringLiteral("*");
        default:
            return QStringLiteral("▶");
        }
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}

Qt::ItemFlags TMemTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TMemField* campo = FieldOfColumn(index.column());
    if (campo && !FColumns[index.column()].ReadOnly && !campo->ReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

bool TMemTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    LimpaErroEdicao();
    if (role != Qt::EditRole || !index.isValid())
        return false;
    TMemField* campo = FieldOfColumn(index.column());
    if (!campo)
        return false;
    const QString texto = value.toString();
    const TDigitado digitado{index.row(), index.column(), texto};
    const bool confirmado = FConfirmado == digitado;
    FConfirmado.reset();
    FAConfirmar.reset();
    bool iniciou = false;
    try {
        // Looked at before the row is touched: a value held back leaves nothing behind.
        if (const auto& confere = FColumns[index.column()].ConfereDigitado; confere && !confirmado) {
            try {
                confere(texto);
            } catch (const EConfirmacao&) {
                FAConfirmar = digitado;
                throw;
            }
        }
        if (index.row() != CurrentRow())
            FTable->SetRecNo(index.row() + 1);
        iniciou = !FTable->IsEditing();
        FTable->Edit();
        campo->SetText(texto);
    } catch (const std::exception&) {
        // No dialog here: this runs inside the view's own commit. A row put into editing only for
        // this text goes back to what it held, so nothing is left pending that was not typed.
        FFalhaEdicao = std::current_exception();
        if (iniciou && FTable && FTable->IsEditing() && !FTable->Modified())
            ExecutaProtegido([&] { FTable->Cancel(); });
        return false;
    }
    return true;
}
