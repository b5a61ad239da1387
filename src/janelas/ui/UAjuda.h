#pragma once
// The user's guide, which travels inside the program (":/manual/", the pages of docs/manual and
// their pictures), read in a window of its own: F1 in any window opens it at that window's page.

#include <QDialog>

class QTextBrowser;

class TfrmAjuda : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAjuda(QWidget* parent);
    QTextBrowser* Texto;
    // The page, by its file name in the guide ("07-tamanhos-e-cores.md").
    void MostraPagina(const QString& pagina);
    QString Pagina() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void AjustaFiguras();
};

// Opens the guide at the page of janela (by its object name), as a window of janela's own, so that
// it can be read and used while janela is modal. One guide window at a time.
void AbreAjuda(QWidget* janela);
// The guide window open now, if any.
TfrmAjuda* AjudaAberta();
