// locales: pt_BR.UTF-8 en_US.UTF-8
// Qt's own texts in Portuguese whatever the computer's language, and silence when Qt's translations
// are not installed.
#include "app/UAplicacao.h"
#include "support/TestAmbiente.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QStringList TextosDoMenu()
{
    QLineEdit campo;
    const std::unique_ptr<QMenu> menu(campo.createStandardContextMenu());
    QStringList textos;
    for (const QAction* acao : menu->actions())
        if (!acao->isSeparator())
            textos << acao->text().section(u'\t', 0, 0);
    return textos;
}

QString TextoDoBotao(QDialogButtonBox::StandardButton qual)
{
    QDialogButtonBox caixa(qual);
    return caixa.button(qual)->text();
}

} // namespace

class TestTraducoes : public QObject {
    Q_OBJECT
private slots:
    // In this order: the texts are first seen without a translation.
    void notInstalledIsSilent();
    void qtTextsInPortuguese();
};

void TestTraducoes::notInstalledIsSilent()
{
    QTemporaryDir vazia;
    QVERIFY(vazia.isValid());
    const QStringList antes = TextosDoMenu();
    QVERIFY(!CarregaTraducoes(vazia.path()));
    QCOMPARE(TextosDoMenu(), antes);
    QCOMPARE(TextoDoBotao(QDialogButtonBox::Cancel), QStringLiteral("Cancel"));
}

void TestTraducoes::qtTextsInPortuguese()
{
    const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QVERIFY2(QFile::exists(pasta + QStringLiteral("/qtbase_pt_BR.qm")),
        "Qt's translations are missing: scripts/deps.sh installs them");
    QVERIFY(CarregaTraducoes());
    QCOMPARE(TextosDoMenu(),
        QStringList({ "&Desfazer", "&Refazer", "Recor&tar", "&Copiar", "C&olar", "Excluir", "Selecionar tudo" }));
    QCOMPARE(TextoDoBotao(QDialogButtonBox::Cancel), QStringLiteral("Cancelar"));
    QCOMPARE(TextoDoBotao(QDialogButtonBox::Save), QStringLiteral("Salvar"));
    QCOMPARE(TextoDoBotao(QDialogButtonBox::Yes), QStringLiteral("&Sim"));
}

ZELVO_TEST_MAIN(TestTraducoes)
#include "test_Traducoes.moc"
