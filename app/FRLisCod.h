#pragma once

// TformLisCod ("lista de códigos", code list): the popup beside the field being typed from which
// codes are chosen.

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QString>

class QListWidget;

// The borderless "Lista de códigos" popup that the entry forms open under or over the field
// being typed: the code labels of one variable, the labels of what the field holds already
// selected. A choice (double click or Enter) gives the value of each chosen code, joined by the
// list separator's first character for a multiple response; with no code chosen, the empty text.
class TformLisCod : public QDialog
{
    Q_OBJECT
public:
    // currentText: the field's text in code form.
    TformLisCod(QWidget *owner, const QString &currentText, int variableIndex);

    // The first value of a code as the field takes it: the lower bound of a range (the upper
    // one when the range is open below), the text between the quotes of a text code; "" when
    // the code's value cannot be read.
    static QString CodeValueText(int variableIndex, int codeIndex);

    // Where the popup goes beside a field: below it when the field's bottom lies in the upper
    // half of the screen, else above it; moved left when it would pass the screen's right edge.
    static QPoint PositionBeside(const QRect &fieldOnScreen, const QSize &popupSize,
                                 const QRect &screen);

    // The values chosen; valid when exec() gave Accepted.
    const QString &ChosenText() const { return m_chosen; }

    int VariableIndex = -1;
    QListWidget *listboxCod = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Preselect(const QString &currentText, bool multiple, bool textKind);
    void Choose();

    QString m_chosen;
};

// Opens the popup beside the field (screen coordinates) and gives the chosen values; false when
// it was closed without a choice.
bool ChooseFromCodeListPopup(QWidget *owner, int variableIndex, const QString &currentText,
                             const QRect &fieldOnScreen, QString &chosen);
