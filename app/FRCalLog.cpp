// TformCalLog, the logic calculator: its keypad and lists, the token colours, and accepting only a
// condition that compiles to a logical result.

#include "app/FRCalLog.h"

#include "app/CellText.h"
#include "app/DialogUnits.h"
#include "app/Help.h"
#include "app/Languages.h"
#include "app/PlainTextLimit.h"
#include "app/TabStopDelegate.h"
#include "expr/AnaLex.h"
#include "expr/Evaluador.h"
#include "expr/Keywords.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Messages.h"
#include "model/support/Misc.h"
#include "model/kinds/VarCell.h"
#include "model/kinds/Variable.h"
#include "platform/LanguageDictionary.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using vexaldrin::Translate;

namespace {

// Each variable item keeps its index in the study under this role. The list skips indexes without
// a variable, so list rows and study indexes can differ.
constexpr int kVariableIndexRole = Qt::UserRole;
// The code list's tab stops, in dialog units: every value stands in one column after the names.
constexpr int kCodeTabStopUnits = 116;
// Minimum room, in average characters, for a code's value to the right of the tab stop.
constexpr int kCodeValueCharacters = 12;

// A keypad caption as the button shows and inserts it: the operators that are keywords of the
// expression language (" Y ", " NO ", " O ") are written in the interface language.
QString ShownKeypadCaption(const QString &caption)
{
    const QString word = caption.trimmed();
    // A keyword index of 0 or less counts as no keyword, and the caption is returned as it stands.
    // Otherwise the same index picks the interface-language word from LanguageTexts, and the
    // surrounding blanks are put back.
    const int keyword = word.isEmpty() ? 0 : FindKeywordIndex(word, false);
    if (keyword <= 0)
        return caption;
    return QLatin1Char(' ') + LanguageTexts()[std::size_t(keyword)] + QLatin1Char(' ');
}

QString QuotedWhenBlank(const QString &name)
{
    // A name with a space is wrapped in double quotes, so the lexer reads it as one quoted text.
    // The highlighter then colours that text as a variable when it names one.
    return name.contains(QLatin1Char(' ')) ? QLatin1Char('"') + name + QLatin1Char('"') : name;
}

TVariable *VariableAt(int index)
{
    // Null when the study has no cell at that index or the cell carries no variable.
    const auto cell = StudyVariable(index);
    return cell ? cell->Variable() : nullptr;
}

} // namespace

QColor ConditionTokenColour(std::uint8_t token, const QString &tokenText)
{
    switch (token) {
    case tkIdentifier:
        return QColor(0, 0, 255);
    case tkNumber:
        return QColor(255, 0, 0);
    case tkRange:
    case tkTextRange:
        return QColor(128, 0, 0);
    case tkText:
        // A quoted text that is the name of a study variable gets the identifiers' blue, so quoted
        // names with blanks look like other variables.
        return StudyIndexOfVariable(tokenText) >= 0 ? QColor(0, 0, 255) : QColor(0, 128, 0);
    default:
        return QColor(0, 0, 0);
    }
}

// ---- highlighter ----------------------------------------------------------------------------

TConditionHighlighter::TConditionHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
}

void TConditionHighlighter::highlightBlock(const QString &text)
{
    // Tokens may reach over line ends, so the whole text is read and this block takes its part.
    const QString whole = document()->toPlainText();
    // The block's span in positions of the whole document, which is how the lexer reports its
    // tokens.
    const int blockStart = currentBlock().position();
    const int blockEnd = blockStart + int(text.size());
    TAnaLex lexer;
    lexer.LoadText(whole + QLatin1Char(' '));
    // Every token moves the lexer on; the bound only guards against a lexer that would not.
    for (int steps = 0; steps <= whole.size() + 2; ++steps) {
        lexer.NextToken();
        if (lexer.Token() == tkEnd)
            break;
        // Each token is clipped to this block, and tokens wholly outside it are skipped. Example:
        // a block spans 10 to 20 and a token spans 5 to 12. The clipped span is 10 to 12, coloured
        // at block offsets 0 to 2.
        const int start = std::max(lexer.TokenStart(), blockStart);
        const int end = std::min(lexer.TokenEnd(), blockEnd);
        if (start >= end)
            continue;
        QTextCharFormat format;
        format.setForeground(ConditionTokenColour(lexer.Token(), lexer.TokenText()));
        // setFormat takes offsets relative to the block, hence the subtraction of blockStart.
        setFormat(start - blockStart, end - start, format);
    }
}

// ---- dialog ---------------------------------------------------------------------------------

const QStringList &TformCalLog::KeypadCaptions()
{
    // The keypad is laid out row by row, six buttons a row (position / 6, position % 6). These 29
    // captions fill positions 0 to 28.
    static const QStringList captions = {
        QStringLiteral("7"),    QStringLiteral("8"),   QStringLiteral("9"),   QStringLiteral("4"),
        QStringLiteral("5"),    QStringLiteral("6"),   QStringLiteral(" + "), QStringLiteral(" - "),
        QStringLiteral("("),    QStringLiteral("1"),   QStringLiteral("2"),   QStringLiteral("3"),
        QStringLiteral(" * "),  QStringLiteral(")"),   QStringLiteral("0"),   QStringLiteral("."),
        QStringLiteral(","),    QStringLiteral(" / "), QStringLiteral(" ^ "), QStringLiteral("<"),
        QStringLiteral(">"),    QStringLiteral(" Y "), QStringLiteral(" NO "), QStringLiteral(" O "),
        QStringLiteral("="),    QStringLiteral("\""),  QStringLiteral("_"),   QStringLiteral(";"),
        QStringLiteral("@")};
    return captions;
}

TformCalLog::TformCalLog(QWidget *owner, const QString &condition, bool byVariableButton)
    : QDialog(owner), m_expressionText(condition)
{
    setObjectName(QStringLiteral("formCalLog"));
    setWindowTitle(QStringLiteral("Calculadora lógica"));

    auto *expressionGroup = new QGroupBox(QStringLiteral("Expresión lógica"), this);
    MemoExpLog = new QPlainTextEdit(expressionGroup);
    MemoExpLog->setObjectName(QStringLiteral("MemoExpLog"));
    MemoExpLog->setTabChangesFocus(false);
    LimitPlainTextLength(MemoExpLog, MaximumLength);
    // The highlighter is parented by the document, so no pointer to it is kept.
    new TConditionHighlighter(MemoExpLog->document());
    (new QVBoxLayout(expressionGroup))->addWidget(MemoExpLog);

    auto *variablesGroup = new QGroupBox(QStringLiteral("Variables"), this);
    listboxVar = new QListWidget(variablesGroup);
    listboxVar->setObjectName(QStringLiteral("listboxVar"));
    (new QVBoxLayout(variablesGroup))->addWidget(listboxVar);
    auto *functionsGroup = new QGroupBox(QStringLiteral("Funciones"), this);
    listboxFun = new QListWidget(functionsGroup);
    listboxFun->setObjectName(QStringLiteral("listboxFun"));
    // The usage hints come in the interface language from the language tables.
    KeepUntranslated(listboxFun);
    (new QVBoxLayout(functionsGroup))->addWidget(listboxFun);
    auto *codesGroup = new QGroupBox(QStringLiteral("Códigos"), this);
    listboxCod = new QListWidget(codesGroup);
    listboxCod->setObjectName(QStringLiteral("listboxCod"));
    listboxCod->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The tab stop is turned from dialog units into pixels with the code list's own font.
    // FitCodeColumns never lets it go narrower than this.
    m_codeTabStop = HorizontalDialogUnitsToPixels(kCodeTabStopUnits, listboxCod->font());
    listboxCod->setItemDelegate(new TTabStopDelegate(m_codeTabStop, listboxCod));
    // Resizes of the code list's viewport reach eventFilter, which refits the columns to the new
    // width.
    listboxCod->viewport()->installEventFilter(this);
    // Wide enough for a value of a dozen characters after the tab stop, beside a scroll bar.
    listboxCod->setMinimumWidth(m_codeTabStop + 2 * ItemTextMargin(listboxCod) +
                                kCodeValueCharacters * AverageCharacterWidth(listboxCod->font()) +
                                2 * listboxCod->frameWidth() +
                                listboxCod->verticalScrollBar()->sizeHint().width());
    (new QVBoxLayout(codesGroup))->addWidget(listboxCod);

    auto *keypad = new QGridLayout;
    int position = 0;
    for (const QString &caption : KeypadCaptions()) {
        auto *button = new QToolButton(this);
        button->setText(ShownKeypadCaption(caption));
        // The position in the name is how KeypadButton and the tab order below find each button
        // again.
        button->setObjectName(QStringLiteral("btnKeypad%1").arg(position));
        // Digits and operators of the expression language, not words of the interface.
        KeepUntranslated(button);
        connect(button, &QToolButton::clicked, this,
                [this, button] { InsertKeypad(button->text()); });
        keypad->addWidget(button, position / 6, position % 6);
        ++position;
    }
    const auto makeTool = [this](const char *name, const QString &text, const QString &hint) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setToolTip(hint);
        return button;
    };
    btnBorrar = makeTool("btnBorrar", QStringLiteral("\u2190"), QString());
    // The delete key takes position 29, which is row 4, column 5, right after the last caption.
    keypad->addWidget(btnBorrar, position / 6, position % 6);
    btnSubCod = makeTool("btnSubCod", QStringLiteral("\u2191"), QString());
    btnVarCod = makeTool("btnVarCod", QStringLiteral("C"),
                         QStringLiteral("Gestionar por variable/por código"));
    btnAyuda = makeTool("btnAyuda", QStringLiteral("?"), QStringLiteral("Ayuda"));
    btnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnAceptar->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));

    auto *codeButtons = new QVBoxLayout;
    codeButtons->addWidget(btnSubCod);
    codeButtons->addWidget(btnVarCod);
    codeButtons->addStretch(1);
    auto *lists = new QHBoxLayout;
    lists->addWidget(variablesGroup);
    lists->addLayout(codeButtons);
    lists->addWidget(codesGroup);
    auto *middle = new QHBoxLayout;
    middle->addLayout(keypad);
    middle->addWidget(functionsGroup, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnAyuda);
    bottom->addStretch(1);
    bottom->addWidget(btnAceptar);
    bottom->addWidget(btnCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(expressionGroup);
    layout->addLayout(middle);
    layout->addLayout(lists);
    layout->addLayout(bottom);
    // Runs before the condition and the lists are filled, so only the dialog's own captions are
    // affected.
    TranslateWidgetTree(this);

    // A longer condition is cut to MaximumLength characters.
    MemoExpLog->setPlainText(condition.left(MaximumLength));

    for (int index = 0; index < StudyVariableCount(); ++index) {
        const TVariable *variable = VariableAt(index);
        if (!variable)
            continue;
        auto *item = new QListWidgetItem(variable->GetName(), listboxVar);
        item->setData(kVariableIndexRole, index);
        if (!variable->GetLabel().isEmpty())
            item->setToolTip(Qt::convertFromPlainText(variable->GetLabel()));
    }
    // The first variable becomes current and its codes are listed. With no variables the code list
    // stays empty.
    if (listboxVar->count() > 0) {
        listboxVar->setCurrentRow(0);
        FillCodeList();
    }
    BuildFunctionHints();
    listboxFun->addItems(FunctionHints());
    btnVarCod->setVisible(byVariableButton);

    // Every change of the current variable refills the code list with that variable's codes.
    connect(listboxVar, &QListWidget::currentRowChanged, this, [this] { FillCodeList(); });
    connect(listboxVar, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { InsertVariable(listboxVar->row(item)); });
    connect(listboxFun, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { InsertFunction(listboxFun->row(item)); });
    connect(btnSubCod, &QToolButton::clicked, this, &TformCalLog::InsertCodes);
    connect(btnBorrar, &QToolButton::clicked, this, &TformCalLog::DeleteBackward);
    connect(btnVarCod, &QToolButton::clicked, this, &TformCalLog::ToggleByVariable);
    connect(btnAyuda, &QToolButton::clicked, this, [] { ShowHelp(); });
    connect(btnAceptar, &QPushButton::clicked, this, &TformCalLog::Accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // Every control by the keyboard, in the order they stand: the condition, the keypad, the
    // functions, the variables with their two buttons, the codes, then the buttons below.
    QList<QWidget *> order{MemoExpLog};
    for (int position = 0; position < KeypadCaptions().size(); ++position)
        order.append(findChild<QToolButton *>(QStringLiteral("btnKeypad%1").arg(position)));
    order << btnBorrar << listboxFun << listboxVar << btnSubCod << btnVarCod << listboxCod
          << btnAyuda << btnAceptar << btnCancelar;
    // Each control is chained to the next, so Tab walks the list in the order given above.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order.at(i), order.at(i + 1));
    // These three need the filter for Ctrl+Tab out of the condition and for Enter on the lists.
    for (QWidget *control : {static_cast<QWidget *>(MemoExpLog),
                             static_cast<QWidget *>(listboxVar),
                             static_cast<QWidget *>(listboxFun)})
        control->installEventFilter(this);
}

void TformCalLog::showEvent(QShowEvent *event)
{
    // The base class runs first, so the dialog is on screen when the caret is placed and the focus
    // given.
    QDialog::showEvent(event);
    // The caret after the condition, nothing selected: the text takes a Tab, which must not
    // replace what is there.
    MemoExpLog->moveCursor(QTextCursor::End);
    MemoExpLog->setFocus();
}

bool TformCalLog::eventFilter(QObject *watched, QEvent *event)
{
    // The code list's viewport is only measured here and not consumed, so the resize still reaches
    // the list.
    if (event->type() == QEvent::Resize && watched == listboxCod->viewport())
        FitCodeColumns();
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<const QKeyEvent *>(event);
    // The condition takes Tab as text: Ctrl+Tab and Ctrl+Shift+Tab lead out of it.
    if (watched == MemoExpLog && (key->modifiers() & Qt::ControlModifier) &&
        (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
        // Ctrl+Shift+Tab may arrive either as Backtab or as Tab with Shift; both move backwards.
        const bool backwards =
            key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        focusNextPrevChild(!backwards);
        return true;
    }
    // Enter on a variable or a function inserts it, as a double click does, and accepts nothing.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && key->modifiers() == Qt::NoModifier &&
        (watched == listboxVar || watched == listboxFun)) {
        auto *list = static_cast<QListWidget *>(watched);
        // Enter is consumed even when no row is current, so it never reaches the default "Aceptar"
        // button from these lists.
        if (list->currentRow() >= 0) {
            if (list == listboxVar)
                InsertVariable(list->currentRow());
            else
                InsertFunction(list->currentRow());
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QToolButton *TformCalLog::KeypadButton(const QString &caption) const
{
    // The caption must be given as in KeypadCaptions (the Spanish form). An unknown caption gives
    // null.
    const int position = int(KeypadCaptions().indexOf(caption));
    return position < 0 ? nullptr
                        : findChild<QToolButton *>(QStringLiteral("btnKeypad%1").arg(position));
}

void TformCalLog::Insert(const QString &text)
{
    MemoExpLog->textCursor().insertText(text);
    MemoExpLog->setFocus();
}

void TformCalLog::InsertKeypad(const QString &caption)
{
    // The check is against the whole current text, a selection that would be replaced included. A
    // text that would pass the limit gets nothing inserted, but the focus still returns to the
    // edit.
    if (MemoExpLog->toPlainText().size() + caption.size() <= MaximumLength)
        Insert(caption);
    MemoExpLog->setFocus();
}

void TformCalLog::InsertVariable(int row)
{
    const QListWidgetItem *item = listboxVar->item(row);
    if (item && MemoExpLog->toPlainText().size() + item->text().size() <= MaximumLength)
        Insert(QuotedWhenBlank(item->text()));
    MemoExpLog->setFocus();
}

void TformCalLog::InsertFunction(int row)
{
    const QListWidgetItem *item = listboxFun->item(row);
    // Only the part of the function item up to and including its first "(" is inserted. An item
    // without a bracket inserts nothing.
    const int bracket = item ? int(item->text().indexOf(QLatin1Char('('))) : -1;
    if (bracket >= 0) {
        const QString head = item->text().left(bracket + 1);
        if (MemoExpLog->toPlainText().size() + head.size() <= MaximumLength)
            Insert(head);
    }
    MemoExpLog->setFocus();
}

void TformCalLog::InsertCodes()
{
    // By variable: the names of all selected variables are inserted, joined with ';' and quoted
    // where they contain a blank.
    if (m_byVariable) {
        QStringList names;
        for (int row = 0; row < listboxVar->count(); ++row)
            if (listboxVar->item(row)->isSelected())
                names.append(QuotedWhenBlank(listboxVar->item(row)->text()));
        Insert(names.join(QLatin1Char(';')));
        return;
    }
    const QListWidgetItem *chosen = listboxVar->currentItem();
    const TVariable *variable =
        chosen ? VariableAt(chosen->data(kVariableIndexRole).toInt()) : nullptr;
    QStringList values;
    // For variables of value kinds 6 and 7, each value is wrapped in double quotes.
    const QString quote = variable && (variable->GetValueKind() == 6 ||
                                       variable->GetValueKind() == 7)
                              ? QStringLiteral("\"")
                              : QString();
    for (int row = 0; row < listboxCod->count(); ++row) {
        const QListWidgetItem *item = listboxCod->item(row);
        if (item->isSelected())
            values.append(quote + item->text().section(QLatin1Char('\t'), 1) + quote);
    }
    if (!variable || values.isEmpty()) {
        MemoExpLog->setFocus();
        return;
    }
    // Only the first character of the list separator is used. Example: variable "sexo", selected
    // values 1 and 2, separator ',' gives "sexo=(1,2)". A name with a blank is quoted before the
    // "=(".
    const QString separator = TMisc::GetListSeparator().left(1);
    const QString name = variable->GetName();
    const QString head = name.contains(QLatin1Char(' '))
                             ? QLatin1Char('"') + name + QStringLiteral("\"=(")
                             : name + QStringLiteral("=(");
    const QString text = head + values.join(separator) + QLatin1Char(')');
    // The whole comparison is inserted or none of it.
    if (MemoExpLog->toPlainText().size() + text.size() <= MaximumLength)
        Insert(text);
    MemoExpLog->setFocus();
}

void TformCalLog::DeleteBackward()
{
    QTextCursor cursor = MemoExpLog->textCursor();
    // A selection is deleted as a whole; otherwise one character before the caret goes. At the
    // start of the text nothing happens.
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    else if (cursor.position() > 0)
        cursor.deletePreviousChar();
    // The edited cursor is put back, so the caret shows where the deletion left it.
    MemoExpLog->setTextCursor(cursor);
    MemoExpLog->setFocus();
}

void TformCalLog::ToggleByVariable()
{
    // By variable, several variables can be selected and the codes are disabled. By code, one
    // variable is chosen and its codes are picked.
    m_byVariable = !m_byVariable;
    btnVarCod->setText(m_byVariable ? Translate(QStringLiteral("V")) : Translate(QStringLiteral("C")));
    listboxVar->setSelectionMode(m_byVariable ? QAbstractItemView::ExtendedSelection
                                              : QAbstractItemView::SingleSelection);
    listboxCod->setEnabled(!m_byVariable);
}

void TformCalLog::FillCodeList()
{
    listboxCod->clear();
    const QListWidgetItem *chosen = listboxVar->currentItem();
    if (!chosen)
        return;
    const int index = chosen->data(kVariableIndexRole).toInt();
    const TVariable *variable = VariableAt(index);
    if (!variable)
        return;
    TEstudi *study = CurrentStudy();
    // For variables of kind 14, each code shows its 1-based number instead of a stored value.
    const bool isVirtual = variable->GetKind() == 14;
    const int codes = study->CodeCount(index);
    for (int code = 0; code < codes; ++code) {
        const QString name = study->GetCodeName(index, code);
        // The item text is "name<tab>value". InsertCodes and FitCodeColumns split it at that tab.
        auto *item = new QListWidgetItem(name + QLatin1Char('\t') +
                                             (isVirtual ? QString::number(code + 1)
                                                        : study->GetCodeValue(index, code)),
                                         listboxCod);
        // A name cut short in the list shows whole under the mouse.
        if (!name.isEmpty())
            item->setToolTip(Qt::convertFromPlainText(name));
    }
    FitCodeColumns();
}

void TformCalLog::FitCodeColumns()
{
    // Only a list that still has the tab-stop delegate can be fitted.
    auto *delegate = qobject_cast<TTabStopDelegate *>(listboxCod->itemDelegate());
    if (!delegate)
        return;
    const QFontMetrics metrics(listboxCod->font());
    int widestValue = 0;
    for (int row = 0; row < listboxCod->count(); ++row) {
        const QString text = listboxCod->item(row)->text();
        widestValue =
            std::max(widestValue,
                     metrics.horizontalAdvance(text.mid(text.lastIndexOf(QLatin1Char('\t')) + 1)));
    }
    // The names take the width the values leave, a blank before the values; never less than the
    // list's own tab stop.
    const int room = listboxCod->viewport()->width() - 2 * ItemTextMargin(listboxCod) -
                     widestValue - std::max(metrics.averageCharWidth(), 1);
    delegate->SetTabStopDistance(std::max(m_codeTabStop, room));
}

void TformCalLog::Accept()
{
    bool holds = false;
    bool accepted = false;
    // An exception while checking counts as a rejected condition.
    try {
        // Only the returned value decides acceptance. Whether the condition holds is not used
        // here.
        accepted = CheckCondition(MemoExpLog->toPlainText(), holds);
    } catch (...) {
        accepted = false;
    }
    if (!accepted) {
        ShowErrorBox(Translate(QStringLiteral("La expresión lógica no es correcta")),
                     Translate(QStringLiteral("Expresión lógica")));
        MemoExpLog->setFocus();
        return;
    }
    // The accepted text replaces the given condition only now, just before the dialog closes with
    // accept.
    m_expressionText = MemoExpLog->toPlainText();
    accept();
}
