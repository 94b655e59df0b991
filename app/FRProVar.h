#pragma once

// TformProVar ("propiedades de variable", variable properties): a read-only view of a variable
// and its codes.

#include <QDialog>

class QLabel;
class QLineEdit;
class QTableWidget;
class TEstudi;

// The read-only "Propiedades de variable" dialog: a variable's name, kind, extra text, group,
// field size, decimals and its codes.
class TformProVar : public QDialog
{
    Q_OBJECT
public:
    TformProVar(QWidget *owner, int variableIndex, TEstudi &study);

    QLineEdit *editNomVar = nullptr;
    QLineEdit *editTipVar = nullptr;
    QLineEdit *EditTE = nullptr;
    QLineEdit *EditGrup = nullptr;
    QLineEdit *editTamCam = nullptr;
    QLineEdit *editDec = nullptr;
    QLabel *labelTamCam = nullptr;
    QLabel *labelDec = nullptr;
    QLabel *Image1 = nullptr;
    QTableWidget *gridCod = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
