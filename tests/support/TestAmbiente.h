#pragma once
// Shared helpers for tests.

#include <QApplication>
#include <QString>
#include <QTest>

#include <memory>

// Folder of this test's private home (settings, runtime, data), set by the test runner.
QString PastaTeste();

class TfrmPrincipal;
// Signs the demo user in through the program's transport and puts the token and login in the
// workspace's connection record, as a successful sign-in does.
void EntraComoDemo(TfrmPrincipal* principal);

class TMemTable;
// The view position of the first item from aPartirDe on with (or without) a variation grid; -1 for none.
int PrimeiraLinha(TMemTable* itens, bool grade, int aPartirDe = 0);

class TDataGrid;
// Types texto in the grid's cell as a user does (the first key opens the cell editor) and confirms
// it with Enter; false when no cell editor opened.
bool DigitaNaGrade(TDataGrid* grade, int linha, int coluna, const QString& texto);

class TFrmPergunta;
class TFrmMensagem;
// Every window of the program, with no server behind them (the address points where nothing
// answers, so a request sent by mistake fails at once) and the dialogs' seam on; a question and a
// message window stand for those the program makes for each call. All of it goes with the object.
class TJanelasSemServidor {
public:
    TJanelasSemServidor();
    ~TJanelasSemServidor();
    TJanelasSemServidor(const TJanelasSemServidor&) = delete;
    TJanelasSemServidor& operator=(const TJanelasSemServidor&) = delete;

private:
    std::unique_ptr<TFrmPergunta> FPergunta;
    std::unique_ptr<TFrmMensagem> FMensagem;
};

// Runs a test object as QTEST_MAIN does, but for the offscreen platform's notes that it cannot
// stack windows, hand size hints to a window system or give a popup menu the keyboard ("This plugin
// does not support raise()", "... propagateSizeHints()", "... grabbing the keyboard"): those say
// nothing of this program and are dropped. Every other Qt warning reaches the test log, where it
// fails the test (see tests/CMakeLists.txt).
int ExecutaTeste(QObject* teste, int argc, char** argv);

#define ZELVO_TEST_MAIN(TestObject)                                                                \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return ExecutaTeste(&tc, argc, argv);                                                      \
    }
