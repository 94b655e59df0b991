#pragma once

// TformIrReg ("ir a registro", go to record): the record search dialog, its condition, start
// and direction.

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// The "Buscar registros" dialog: the condition records must meet, where the search starts and
// its direction. The caller runs the search with the answers.
class TformIrReg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MaximumConditionLength = 1024;

    // columnCodeSwitch: the program was started with "-CC-" (the calculator offers its
    // by-variable button).
    TformIrReg(QWidget *owner, const QString &condition, bool columnCodeSwitch = false);

    // The accepted condition (the one given until then).
    const QString &Condition() const { return m_condition; }

    QPlainTextEdit *memoCon = nullptr;
    QToolButton *btnCalLog = nullptr;
    QRadioButton *radioPrinc = nullptr;
    QRadioButton *radioFinal = nullptr;
    QRadioButton *radioPosAct = nullptr;
    QRadioButton *radioAdelante = nullptr;
    QRadioButton *radioAtras = nullptr;
    QToolButton *btnRest = nullptr;
    QPushButton *btnAceptar = nullptr;
    QPushButton *btnCancelar = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Restore();
    void OpenCalculator();
    void Accept();

    QString m_condition;
    bool m_columnCodeSwitch = false;
};
