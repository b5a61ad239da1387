#pragma once
// Choice of company and branch for the signed-in user: lists the companies and branches the server
// allows, preselects the connected ones, and on "Conectar" exchanges the current token for one bound
// to the chosen branch. The window changes nothing but Filial.token; the main window reloads after it.

#include "ui/UJanelaCabecalho.h"

#include <QJsonArray>

class QComboBox;
class QFrame;
class QLabel;

class TFrmTrocarFilial : public TJanelaCabecalho
{
    Q_OBJECT
public:
    explicit TFrmTrocarFilial(QWidget* parent = nullptr);

    QFrame* Panel3; // background
    QLabel* Label9; // title
    TBotaoImagem* PNGButton2; // close cross
    QFrame* Panel5; // white face
    QLabel* Label11;
    QComboBox* ComboBoxEmpresa;
    QLabel* Label12;
    QComboBox* ComboBoxFilial;
    QFrame* Panel6;
    QFrame* Panel9;
    TBotaoImagem* PNGButton5; // "Conectar"

    // The parsed answers of the lists; entry i belongs to line i of its combo box.
    QJsonArray Empresas;
    QJsonArray Filiais;

    void FormShow();
    void CarregarEmpresas();
    qint16 Extraitdoemp() const;
    void ComboBoxEmpresaChange();
    void CarregarFiliais(qint16 tdodoc, const QString& Empresa);
    void ConectaFilial();
    void PNGButton5Click();
    void PNGButton2Click();

protected:
    void showEvent(QShowEvent* event) override;
};

extern TFrmTrocarFilial* FrmTrocarFilial;
