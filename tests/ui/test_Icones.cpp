/*
 * Data-driven QtTest cases over the pictures compiled into the program. desenha_data walks the
 * resource tree under :/assets recursively and makes one row per SVG. desenha loads each row's
 * file with any warning counted as a failure, then renders it onto a transparent image twice its
 * default size and requires at least one pixel with nonzero alpha. iconesDaJanelaPrincipal loads
 * named icons from :/assets/icones and checks that both the default size and the view box are an
 * exact square of the row's side.
 */
#include "support/TestAmbiente.h"

#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTest>

// Every picture compiled into the program must load and draw something, and the icons that the
// main window's title bar and command panels ask for by name must be there at their size.
class TestIcones : public QObject {
    Q_OBJECT

private slots:
    void desenha_data()
    {
        QTest::addColumn<QString>("caminho");
        QDirIterator it(QStringLiteral(":/assets"), {QStringLiteral("*.svg")}, QDir::Files,
            QDirIterator::Subdirectories);
        int n = 0;
        while (it.hasNext()) {
            const QString caminho = it.next();
            QTest::newRow(qPrintable(caminho)) << caminho;
            ++n;
        }
        // Without this check, a resource tree holding no SVG would leave desenha with no rows and
        // nothing tested.
        QVERIFY2(n > 0, "no picture under :/assets");
    }

    void desenha()
    {
        QFETCH(QString, caminho);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".+"))); // what QtSvg skips it reports
        QSvgRenderer figura(caminho);
        QVERIFY(figura.isValid());
        QVERIFY(!figura.defaultSize().isEmpty());

        QImage imagem(figura.defaultSize() * 2, QImage::Format_ARGB32_Premultiplied);
        imagem.fill(Qt::transparent);
        {
            QPainter p(&imagem);
            figura.render(&p);
        }
        // The image was filled transparent before painting, so any pixel with nonzero alpha was
        // put there by the render.
        int pintados = 0;
        for (int y = 0; y < imagem.height(); ++y) {
            for (int x = 0; x < imagem.width(); ++x)
                pintados += qAlpha(imagem.pixel(x, y)) > 0 ? 1 : 0;
        }
        QVERIFY2(pintados > 0, "draws nothing");
    }

    void iconesDaJanelaPrincipal_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("lado");
        QTest::newRow("logo") << "logo" << 28;
        QTest::newRow("minimizar") << "minimizar" << 20;
        QTest::newRow("fechar") << "fechar" << 20;
        // Every command panel icon shares one side of 24.
        for (const char* nome :
            {"nova", "lista", "encerra", "exporta", "importa", "outros", "trocar", "ok", "cancelar"})
            QTest::newRow(nome) << nome << 24;
    }

    void iconesDaJanelaPrincipal()
    {
        QFETCH(QString, nome);
        QFETCH(int, lado);
        QSvgRenderer figura(QStringLiteral(":/assets/icones/%1.svg").arg(nome));
        QVERIFY(figura.isValid());
        QCOMPARE(figura.defaultSize(), QSize(lado, lado));
        // The view box must match the default size as well, so fechar, for one, must be exactly
        // 0,0,20,20.
        QCOMPARE(figura.viewBoxF(), QRectF(0, 0, lado, lado));
    }
};

ZELVO_TEST_MAIN(TestIcones)
#include "test_Icones.moc"
