// layer: nucleo
// Cleaning free text before it is pasted into a JSON body.
#include "common/UFuncoes.h"

#include <QTest>

class TestTrataString : public QObject {
    Q_OBJECT
private slots:
    void limpa_data();
    void limpa();
};

void TestTrataString::limpa_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("limpo");
    // An apostrophe is dropped rather than escaped, so the letters on either side of it join.
    QTest::newRow("apostrophe") << "copo d'água" << "copo dágua";
    QTest::newRow("empty") << "" << "";
    // Besides the quote, backslash, apostrophe, line feed, carriage return and tab, the control
    // characters 0x1F, 0x01, 0x03 and 0x07 are removed too, so a text made only of these ends
    // empty.
    QTest::newRow("only removed characters") << QString::fromUtf16(u"\"\\'\x1F\n\r\t\x01\x03\x07") << "";
    QTest::newRow("quote and backslash") << "Tela 15\" C:\\x" << "Tela 15 C:x";
    QTest::newRow("line breaks") << "linha 1\r\nlinha 2" << "linha 1linha 2";
    // Only the control characters listed above are removed: 0x02 and 0x1B pass through unchanged.
    QTest::newRow("other control characters stay") << QString::fromUtf16(u"a\x02" u"b\x1B" u"c") << QString::fromUtf16(u"a\x02" u"b\x1B" u"c");
    // Accented letters, the euro sign, the slash and braces are kept, because the cleaning removes
    // particular characters and does not escape JSON.
    QTest::newRow("accents and symbols stay") << "Ação ÇÃO €/{}" << "Ação ÇÃO €/{}";
}

void TestTrataString::limpa()
{
    QFETCH(QString, texto);
    QFETCH(QString, limpo);
    QCOMPARE(TrataString(texto), limpo);
}

QTEST_GUILESS_MAIN(TestTrataString)
#include "test_TrataString.moc"
