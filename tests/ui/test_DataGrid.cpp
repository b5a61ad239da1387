// labels: gui
// The data grid over an in-memory table: rows are stored when the user leaves them, Esc drops the
// pending change, new rows go through the table's events, failures keep the user on the row, and a
// command's key that ran no command types nothing.
#include "common/UErros.h"
#include "common/UDialogos.h"
#include "data/UMemTable.h"
#include "ui/UDataGrid.h"
#include "ui/UMemTableModel.h"
#include "support/TestAmbiente.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Builds a three-row table (codigo 1 to 3, nome "ITEM 1" to "ITEM 3", quantidade 1.0 to 3.0) shown
// in a grid, with a line edit beside it that can take the focus away; the tests read Posts and set
// PermiteInserir to watch and steer the table's events.
struct TFixture {
    TMemTable T{QStringLiteral("cdsItens")};
    QWidget Janela;
    TMemTableModel* Modelo = nullptr;
    TDataGrid* Grade = nullptr;
    QLineEdit* Outro = nullptr;
    int Posts = 0;
    bool PermiteInserir = false;

    TFixture()
    {
        // codigo starts read-only so that its grid column cannot be edited; it is made writable
        // only while the fixture fills the rows, then locked again.
        T.AddField("codigo", TFieldType::Integer)->SetReadOnly(true);
        T.AddField("nome", TFieldType::String, 30);
        T.AddField("quantidade", TFieldType::Float);
        T.CreateDataSet();
        T.FieldByName("codigo")->SetReadOnly(false);
        for (int c = 1; c <= 3; ++c) {
            T.Append();
            T.FieldByName("codigo")->SetAsInteger(c);
            T.FieldByName("nome")->SetAsString(QString("ITEM %1").arg(c));
            T.FieldByName("quantidade")->SetAsFloat(c);
            T.Post();
        }
        T.FieldByName("codigo")->SetReadOnly(true);
        T.First();
        // The hooks are set after the three fill-in posts, so Posts starts at 0 and counts only
        // the posts the grid causes.
        T.BeforePost = [this](TMemTable&) { ++Posts; };
        // Cancelling inside OnNewRecord is how a test refuses a new row: with PermiteInserir
        // false, Down on the last row or Insert leaves the table at three records.
        T.OnNewRecord = [this](TMemTable& t) {
            if (!PermiteInserir)
                t.Cancel();
        };
        Modelo = new TMemTableModel(&T, "dsItens", &Janela);
        Modelo->SetColumns({{.FieldName = "codigo", .Width = 80, .Color = QColor(Qt::lightGray)},
            {.FieldName = "nome", .Width = 200}, {.FieldName = "quantidade", .Title = "Quantidade", .Width = 100}});
        auto* layout = new QVBoxLayout(&Janela);
        Grade = new TDataGrid(&Janela);
        Grade->SetModel(Modelo);
        Outro = new QLineEdit(&Janela);
        layout->addWidget(Grade);
        layout->addWidget(Outro);
        Janela.resize(500, 300);
        Janela.show();
        // The window must be active for key clicks and focus changes to reach the grid.
        QApplication::setActiveWindow(&Janela);
        (void)QTest::qWaitForWindowActive(&Janela);
        Grade->setFocus();
    }

    void Celula(int linha, int coluna) { Grade->setCurrentIndex(Modelo->index(linha, coluna)); }
    // The first character goes to the grid itself and opens the cell editor with it; the rest goes
    // to that editor, and Return commits the cell, which puts the table into Edit without posting.
    void Digita(const QString& texto)
    {
        QTest::keyClicks(Grade, texto.left(1));
        auto* editor = Grade->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClicks(editor, texto.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits on the next turn of the loop
    }
};

} // namespace

class TestDataGrid : public QObject {
    Q_OBJECT
private slots:
    // With the dialog seam on, messages are recorded instead of shown, so a failed save in the
    // grid does not block the test; the record starts empty in each test.
    void init() { SeamDialogos::Ativa(); SeamDialogos::LimpaRegistro(); }
    void cleanup() { SeamDialogos::Desativa(); }
    void modelIsConsistent();
    void rowStoredWhenLeft();
    void escapeDropsPendingChange();
    void newRowsGoThroughTableEvents();
    void failedSaveKeepsUserOnRow();
    void focusLeavingGridStoresRow();
    void hooks();
    void altComLetraNaoDigita();
};

void TestDataGrid::modelIsConsistent()
{
    TFixture f;
    // The tester watches every signal the model emits through the table operations below and fails
    // the test on any inconsistency.
    QAbstractItemModelTester tester(f.Modelo, QAbstractItemModelTester::FailureReportingMode::QtTest);
    f.PermiteInserir = true;
    f.T.Append();
    f.T.FieldByName("nome")->SetAsString("NOVO");
    QCOMPARE(f.Modelo->rowCount(), 4);
    QCOMPARE(f.Modelo->data(f.Modelo->index(3, 1)).toString(), QString("NOVO"));
    f.T.Post();
    // The quantities are 1, 2, 3 and unset for the appended row, so two rows pass the filter.
    f.T.SetFilter("quantidade >= 2");
    f.T.SetFiltered(true);
    QCOMPARE(f.Modelo->rowCount(), 2);
    f.T.SetIndexFieldNames("nome");
    f.T.SetFiltered(false);
    f.T.Edit();
    f.T.FieldByName("quantidade")->SetAsFloat(5);
    f.T.Cancel();
    f.T.EmptyDataSet();
    QCOMPARE(f.Modelo->rowCount(), 0);
    // Column 0 has no Title and shows its field name; column 2 shows its Title.
    QCOMPARE(f.Modelo->headerData(0, Qt::Horizontal).toString(), QString("codigo"));
    QCOMPARE(f.Modelo->headerData(2, Qt::Horizontal).toString(), QString("Quantidade"));
}

void TestDataGrid::rowStoredWhenLeft()
{
    TFixture f;
    f.Celula(0, 2);
    f.Digita("7");
    QCOMPARE(f.T.State(), TTableState::Edit); // typed, not yet stored
    QCOMPARE(f.Posts, 0);
    // Leaving the row with Down is what posts it: Posts goes from 0 to 1, and the table moves to
    // record 2, which is grid row 1.
    QTest::keyClick(f.Grade, Qt::Key_Down);
    QCOMPARE(f.Posts, 1);
    QCOMPARE(f.T.State(), TTableState::Browse);
    QCOMPARE(f.T.RecNo(), 2);
    QCOMPARE(f.Grade->currentIndex().row(), 1);
    f.T.First();
    QCOMPARE(f.T.FieldByName("quantidade")->AsFloat(), 7.0);
    // Read-only fields and grey columns cannot be typed into.
    QVERIFY(!(f.Modelo->flags(f.Modelo->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(f.Modelo->flags(f.Modelo->index(0, 2)) & Qt::ItemIsEditable);
}

void TestDataGrid::escapeDropsPendingChange()
{
    TFixture f;
    f.Celula(1, 2);
    // Row 1 holds quantidade 2; typing "9,5" sets the field to 9.5, read with a comma decimal, and
    // Escape must restore 2 without any post.
    f.Digita("9,5");
    QCOMPARE(f.T.FieldByName("quantidade")->AsFloat(), 9.5);
    QTest::keyClick(f.Grade, Qt::Key_Escape);
    QCOMPARE(f.T.State(), TTableState::Browse);
    QCOMPARE(f.T.FieldByName("quantidade")->AsFloat(), 2.0);
    QCOMPARE(f.Posts, 0);
}

void TestDataGrid::newRowsGoThroughTableEvents()
{
    TFixture f;
    f.Celula(2, 1);
    // Down from the last row asks the table for a new record, and OnNewRecord cancels it; Insert
    // is refused the same way, so the record count, the model's rows and the current row all stay
    // as they were.
    QTest::keyClick(f.Grade, Qt::Key_Down);
    QTest::keyClick(f.Grade, Qt::Key_Insert);
    QCOMPARE(f.T.RecordCount(), 3);
    QCOMPARE(f.Modelo->rowCount(), 3);
    QCOMPARE(f.Grade->currentIndex().row(), 2);
    f.PermiteInserir = true;
    // Once inserting is allowed, Down appends: the table is left in Insert, and the grid shows a
    // fourth row and moves onto it.
    QTest::keyClick(f.Grade, Qt::Key_Down);
    QCOMPARE(f.T.State(), TTableState::Insert);
    QCOMPARE(f.Modelo->rowCount(), 4);
    QCOMPARE(f.Grade->currentIndex().row(), 3);
}

void TestDataGrid::failedSaveKeepsUserOnRow()
{
    TFixture f;
    // Replacing BeforePost also drops the Posts counter; the throw stands for a failing save.
    f.T.BeforePost = [](TMemTable&) { throw EZelvo("Erro desconhecido no servidor."); };
    f.Celula(0, 2);
    f.Digita("4");
    QTest::keyClick(f.Grade, Qt::Key_Down);
    // The error goes to the seam's record, and QTRY gives the grid later loop turns to report it
    // and bring the current row back to 0; the table stays on record 1 in Edit with the typed 4
    // kept.
    QTRY_COMPARE(SeamDialogos::Registro().size(), 1);
    QCOMPARE(SeamDialogos::Registro().first().Texto, QString("Erro desconhecido no servidor."));
    QCOMPARE(f.T.State(), TTableState::Edit);
    QCOMPARE(f.T.RecNo(), 1);
    QTRY_COMPARE(f.Grade->currentIndex().row(), 0);
    QCOMPARE(f.T.FieldByName("quantidade")->AsFloat(), 4.0);
    // A failing event of the table reached through the grid never escapes into Qt.
    f.T.BeforePost = nullptr;
    // With the hook cleared, the same Down now posts and moves on to record 2.
    QTest::keyClick(f.Grade, Qt::Key_Down);
    QCOMPARE(f.T.State(), TTableState::Browse);
    QCOMPARE(f.T.RecNo(), 2);
}

void TestDataGrid::focusLeavingGridStoresRow()
{
    TFixture f;
    f.Janela.activateWindow();
    f.Celula(0, 2);
    f.Digita("3");
    QCOMPARE(f.Posts, 0);
    // Moving the focus to the other widget posts the pending row, just as leaving the row with a
    // key does.
    f.Outro->setFocus(Qt::TabFocusReason);
    QCOMPARE(f.Posts, 1);
    QCOMPARE(f.T.State(), TTableState::Browse);
}

void TestDataGrid::hooks()
{
    TFixture f;
    int botao = 0, titulo = -1;
    QList<int> teclas;
    f.Grade->OnEditButtonClick = [&] { ++botao; };
    f.Grade->OnTitleClick = [&](int c) { titulo = c; };
    // Setting key to 0 swallows the key: Delete reaches the hook but deletes no record, so the
    // count stays at 3.
    f.Grade->OnKeyDown = [&](int& key, Qt::KeyboardModifiers) {
        teclas << key;
        if (key == Qt::Key_Delete)
            key = 0;
    };
    f.Modelo->Column(2).EllipsisButton = true;
    f.Celula(1, 2);
    // Ctrl+Return on a column with EllipsisButton fires OnEditButtonClick, and so does a click on
    // the button's rectangle inside the cell.
    QTest::keyClick(f.Grade, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(botao, 1);
    const QRect celula = f.Grade->visualRect(f.Modelo->index(1, 2));
    QTest::mouseClick(f.Grade->viewport(), Qt::LeftButton, {}, TDataGrid::EllipsisRect(celula).center());
    QCOMPARE(botao, 2);
    f.Celula(1, 1); // the button belongs to its column only
    QTest::keyClick(f.Grade, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(botao, 2);
    QTest::keyClick(f.Grade, Qt::Key_Delete);
    QVERIFY(teclas.contains(Qt::Key_Delete));
    QCOMPARE(f.T.RecordCount(), 3);
    // The click lands five pixels into the section of column 1, in header viewport coordinates, so
    // it hits that title.
    const int x = f.Grade->horizontalHeader()->sectionViewportPosition(1) + 5;
    QTest::mouseClick(f.Grade->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    QCOMPARE(titulo, 1);
}

void TestDataGrid::altComLetraNaoDigita()
{
    // Alt+N where no command has it (or its button is hidden): the cell does not open with an "n",
    // and an open cell does not get one.
    TFixture f;
    f.Celula(0, 1);
    // Alt+N on a closed cell must neither open the editor nor put the table in Edit.
    QTest::keyClick(f.Grade, Qt::Key_N, Qt::AltModifier);
    QVERIFY(!f.Grade->EditorAberto());
    QVERIFY(!f.T.IsEditing());
    // Typing X opens the editor holding "X"; Alt+N inside the editor must leave that text as it
    // is.
    QTest::keyClicks(f.Grade, "X");
    auto* editor = f.Grade->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_N, Qt::AltModifier);
    QCOMPARE(editor->text(), QString("X"));
}

ZELVO_TEST_MAIN(TestDataGrid)
#include "test_DataGrid.moc"
