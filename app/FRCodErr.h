#pragma once

// TformCodErr ("código erróneo", wrong code): the entry forms' question about a typed value that
// none of the variable's codes holds.

#include <QDialog>

class QLabel;
class QPushButton;

// The modal "Código erroneo" dialog that the entry forms show for a typed value that none of
// the variable's codes holds. Mode 1 offers "&Aceptar", mode 2 "A&ceptar y añadir"; any other
// mode only "&No aceptar". The caller fills labelCod, labelVar and labelTipo and reads the
// result of exec(): vexaldrin::IdCancel, IdOk or IdYes.
class TformCodErr : public QDialog
{
    Q_OBJECT
public:
    explicit TformCodErr(int mode, QWidget *owner = nullptr);

    QLabel *imageIcono = nullptr;
    QLabel *labelElCod = nullptr;
    QLabel *labelCod = nullptr;
    QLabel *labelDeLaVar = nullptr;
    QLabel *labelVar = nullptr;
    QLabel *labelDeTip = nullptr;
    QLabel *labelTipo = nullptr;
    QLabel *labelNoEstDef = nullptr;
    QPushButton *btnNoAce = nullptr;
    QPushButton *btnAce = nullptr;
    QPushButton *btnAceAny = nullptr;

public slots:
    // Escape and closing the window answer "&No aceptar".
    void reject() override;
};

// Shows the dialog with the three texts and gives its answer: IdCancel, IdOk or IdYes.
int AskUndefinedCodeDialog(QWidget *owner, int mode, const QString &code, const QString &variable,
                           const QString &kind);
