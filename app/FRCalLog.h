#pragma once

// TformCalLog ("calculadora lógica", logic calculator): writing a condition with a keypad and
// lists of variables, functions and codes, and colouring its tokens.

#include <QDialog>
#include <QString>
#include <QSyntaxHighlighter>

#include <cstdint>

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The colour of a token of the expression language in the calculator: identifiers blue,
// numbers red, ranges maroon, quoted texts blue when they name a variable of the current study
// and green otherwise, the rest black.
QColor ConditionTokenColour(std::uint8_t token, const QString &tokenText);

// Colours a condition's tokens as the expression language's lexer reads them.
class TConditionHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit TConditionHighlighter(QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;
};

// The "Calculadora lógica" dialog: writes a logical condition with the help of a keypad and the
// lists of variables, functions and codes; accepts only a condition that compiles to a logical
// result.
class TformCalLog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MaximumLength = 1024;

    // byVariableButton: the by-variable button is offered (the program was started with
    // "-CC-").
    TformCalLog(QWidget *owner, const QString &condition, bool byVariableButton = false);

    // The condition given, replaced by the accepted one.
    const QString &ExpressionText() const { return m_expressionText; }
    bool ByVariable() const { return m_byVariable; }

    // The keypad captions, in their order, as in Spanish (the keywords among them are shown in
    // the interface language).
    static const QStringList &KeypadCaptions();
    QToolButton *KeypadButton(const QString &caption) const;

    // The user's actions, callable without a screen.
    void InsertKeypad(const QString &caption);
    void InsertVariable(int row);
    void InsertFunction(int row);
    void InsertCodes();
    void DeleteBackward();
    void ToggleByVariable();
    void FillCodeList();

    QPlainTextEdit *MemoExpLog = nullptr;
    QListWidget *listboxVar = nullptr;
    QListWidget *listboxFun = nullptr;
    QListWidget *listboxCod = nullptr;
    QToolButton *btnBorrar = nullptr;
    QToolButton *btnSubCod = nullptr;
    QToolButton *btnVarCod = nullptr;
    QToolButton *btnAyuda = nullptr;
    QPushButton *btnAceptar = nullptr;
    QPushButton *btnCancelar = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    // Ctrl+Tab out of the condition; Enter on a variable or a function inserts it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Replaces the selection (or inserts at the caret) and focuses the edit.
    void Insert(const QString &text);
    void Accept();
    // The code names as wide as the list lets them be, the values in one column at the right.
    void FitCodeColumns();

    QString m_expressionText;
    // The code list's narrowest tab stop, in pixels.
    int m_codeTabStop = 0;
    bool m_byVariable = false;
};
