/*
 * Builds each rounded control at a chosen size, sets its rounding only by name through the
 * Arredondamento property, and then inspects the widget mask as a QRegion. Row tables come either
 * from Classes, one row per control type, or from explicit sizes and roundings taken from real
 * layouts. The checks cover probe points at corners, side midpoints and centre, and regions
 * compared against a full rectangle or an inscribed ellipse.
 */
#include "ui/UCheckRound.h"
#include "ui/UEditRound.h"
#include "ui/UPanelRound.h"
#include "support/TestAmbiente.h"

#include <QTest>

#include <memory>

// Chooses which control Cria builds; it is declared as a metatype so it can fill a QTest data
// column.
enum class TClasse { Painel, Edicao, Caixa };
Q_DECLARE_METATYPE(TClasse)

// The three rounded controls share one behaviour; each test runs over all of them, reaching the
// rounding through the property, as a window definition does.
class TestRoundedControls : public QObject {
    Q_OBJECT

private:
    // The returned owning pointer destroys each row's control when its test ends; the switch names
    // every enumerator, so a valid TClasse never leaves controle null.
    static std::unique_ptr<QWidget> Cria(TClasse classe, const QSize& tamanho)
    {
        std::unique_ptr<QWidget> controle;
        switch (classe) {
        case TClasse::Painel:
            controle = std::make_unique<TZelvoPanel>();
            break;
        case TClasse::Edicao:
            controle = std::make_unique<TZelvoEdit>();
            break;
        case TClasse::Caixa:
            controle = std::make_unique<TZelvoCheck>();
            break;
        }
        controle->resize(tamanho);
        return controle;
    }

    static void Arredonda(QWidget* controle, int valor)
    {
        // QObject::setProperty returns true only for a declared Q_PROPERTY, so this proves the
        // rounding is reachable by name as a window definition reaches it; the read back proves
        // the value was stored.
        QVERIFY(controle->setProperty("Arredondamento", valor));
        QCOMPARE(controle->property("Arredondamento").toInt(), valor);
    }

    static void Classes()
    {
        QTest::addColumn<TClasse>("classe");
        QTest::newRow("TZelvoPanel") << TClasse::Painel;
        QTest::newRow("TZelvoEdit") << TClasse::Edicao;
        QTest::newRow("TZelvoCheck") << TClasse::Caixa;
    }

    static qint64 Area(const QRegion& regiao)
    {
        qint64 area = 0;
        // QRegion's rectangles do not overlap, so their summed areas are the pixel count; each
        // product is widened to 64 bits before multiplying.
        for (const QRect& r : regiao)
            area += qint64(r.width()) * r.height();
        return area;
    }

    // Pixels of each corner, and the middle of each side.
    static QList<QPoint> Cantos(const QRect& r)
    {
        // right() and bottom() are the last pixels inside, so for 120x30 these are (0,0), (119,0),
        // (0,29) and (119,29).
        return {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
    }
    static QList<QPoint> MeiosDosLados(const QRect& r)
    {
        const QPoint c = r.center();
        return {{r.left(), c.y()}, {r.right(), c.y()}, {c.x(), r.top()}, {c.x(), r.bottom()}};
    }

private slots:
    void retangularAteAtribuir_data() { Classes(); }
    void retangularAteAtribuir()
    {
        QFETCH(TClasse, classe);
        const auto controle = Cria(classe, {120, 30});
        // A control never given a value has no mask at all, unlike the full-rectangle mask that
        // setting 0 produces below.
        QVERIFY(controle->mask().isEmpty());
        QCOMPARE(controle->property("Arredondamento").toInt(), 0);

        Arredonda(controle.get(), 0);
        QCOMPARE(controle->mask(), QRegion(controle->rect()));
    }

    void cantosCortados_data()
    {
        QTest::addColumn<TClasse>("classe");
        QTest::addColumn<QSize>("tamanho");
        QTest::addColumn<int>("arredondamento");
        QTest::newRow("user-name frame") << TClasse::Painel << QSize(221, 29) << 5;
        QTest::newRow("close button square") << TClasse::Painel << QSize(29, 29) << 10;
        QTest::newRow("sign-in card") << TClasse::Painel << QSize(504, 298) << 120;
        QTest::newRow("user-name box") << TClasse::Edicao << QSize(217, 25) << 5;
        QTest::newRow("check box") << TClasse::Caixa << QSize(148, 17) << 4;
    }

    void cantosCortados()
    {
        QFETCH(TClasse, classe);
        QFETCH(QSize, tamanho);
        QFETCH(int, arredondamento);
        const auto controle = Cria(classe, tamanho);
        Arredonda(controle.get(), arredondamento);

        const QRegion mascara = controle->mask();
        const QRect r = controle->rect();
        QCOMPARE(mascara.boundingRect(), r);
        for (const QPoint& p : Cantos(r))
            QVERIFY2(!mascara.contains(p), qPrintable(QStringLiteral("corner %1,%2").arg(p.x()).arg(p.y())));
        for (const QPoint& p : MeiosDosLados(r))
            QVERIFY2(mascara.contains(p), qPrintable(QStringLiteral("side %1,%2").arg(p.x()).arg(p.y())));
        QVERIFY(mascara.contains(r.center()));
        // The cut stays within the corner: half a corner in from both sides is inside.
        const int meio = arredondamento / 2;
        // For rounding 5 on 221x29, meio is 2, so (2,2) and (218,26) must stay inside.
        QVERIFY(mascara.contains(QPoint(meio, meio)));
        QVERIFY(mascara.contains(QPoint(r.right() - meio, r.bottom() - meio)));
    }

    void atribuirDuasVezesSubstitui_data() { Classes(); }
    void atribuirDuasVezesSubstitui()
    {
        QFETCH(TClasse, classe);
        const auto controle = Cria(classe, {100, 40});
        Arredonda(controle.get(), 20);
        // With rounding 20, (2,2) lies in the cut corner, which shows the first value took effect
        // before it is replaced.
        QVERIFY(!controle->mask().contains(QPoint(2, 2)));

        Arredonda(controle.get(), 0);
        QCOMPARE(controle->mask(), QRegion(controle->rect()));
    }

    void crescidoMantemORecorte_data() { Classes(); }
    void crescidoMantemORecorte()
    {
        QFETCH(TClasse, classe);
        const auto controle = Cria(classe, {100, 40});
        Arredonda(controle.get(), 10);
        const QRegion antes = controle->mask();

        controle->resize(200, 80);
        // The mask is not rebuilt on resize: it still covers only the original 100x40, so (150,60)
        // in the grown part stays outside.
        QCOMPARE(controle->mask(), antes);
        QVERIFY(!controle->mask().contains(QPoint(150, 60)));
    }

    // A corner wider than the control is cut to it: the control becomes an ellipse.
    void cantoMaiorQueOLado_data() { Classes(); }
    void cantoMaiorQueOLado()
    {
        QFETCH(TClasse, classe);
        const auto controle = Cria(classe, {200, 100});
        // 300 exceeds both sides of 200x100, so the cut is limited to the control and the mask
        // should follow the ellipse inscribed in its rectangle.
        Arredonda(controle.get(), 300);
        const QRegion mascara = controle->mask();
        const QRegion elipse(controle->rect(), QRegion::Ellipse);

        QCOMPARE(mascara.boundingRect(), controle->rect());
        // Points that a corner of a quarter of the height would keep but the ellipse cuts, and the
        // middle of the sides that it keeps; a margin from the edge leaves rounding aside.
        for (const QPoint& fora : {QPoint(20, 10), QPoint(180, 90), QPoint(10, 80)}) {
            QVERIFY(!mascara.contains(fora));
            QVERIFY(!elipse.contains(fora));
        }
        for (const QPoint& dentro : {QPoint(2, 50), QPoint(197, 50), QPoint(100, 2), QPoint(100, 97), QPoint(100, 50)})
            QVERIFY(mascara.contains(dentro));
        // The mask and the ellipse may differ only along the edge: their symmetric difference must
        // stay under a fiftieth of the ellipse's area, which is about 314 pixels of roughly 15700.
        QVERIFY(Area(mascara.xored(elipse)) < Area(elipse) / 50);
    }

    void painelSemMoldura()
    {
        TZelvoPanel painel;
        painel.setFrameShape(QFrame::Box);
        painel.SetArredondamento(5);
        // Setting a rounding resets an earlier Box frame shape to NoFrame.
        QCOMPARE(painel.frameShape(), QFrame::NoFrame);
    }
};

ZELVO_TEST_MAIN(TestRoundedControls)
#include "test_RoundedControls.moc"
