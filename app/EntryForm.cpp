// The base of the record forms and the editor over the field being typed: keys go to the session
// first, the form keeps its buttons, record number and editor in step with it.

#include "app/EntryForm.h"

#include "app/FRPrinc.h"
#include "app/Languages.h"
#include "app/StudyFileText.h"
#include "app/WindowActivation.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Misc.h"
#include "model/study/Propietats.h"
#include "model/kinds/Variable.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QFrame>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

constexpr int kButtonPanelHeight = 41;
constexpr int kSpeedButtonSize = 33;

// The engine's key for a key press, if it has one.
std::optional<TEntryKey> EntryKeyOf(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const bool none = modifiers == Qt::NoModifier;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return TEntryKey::Enter;
    case Qt::Key_Down:
        if (modifiers == Qt::AltModifier)
            return TEntryKey::AltDown;
        if (modifiers == Qt::ControlModifier)
            return TEntryKey::CtrlDown;
        return none ? std::optional(TEntryKey::Down) : std::nullopt;
    case Qt::Key_Up:
        if (modifiers == Qt::ControlModifier)
            return TEntryKey::CtrlUp;
        return none ? std::optional(TEntryKey::Up) : std::nullopt;
    case Qt::Key_PageDown: return none ? std::optional(TEntryKey::PageDown) : std::nullopt;
    case Qt::Key_PageUp: return none ? std::optional(TEntryKey::PageUp) : std::nullopt;
    case Qt::Key_Home:
        return modifiers == Qt::ControlModifier ? std::optional(TEntryKey::CtrlHome) : std::nullopt;
    case Qt::Key_End:
        return modifiers == Qt::ControlModifier ? std::optional(TEntryKey::CtrlEnd) : std::nullopt;
    case Qt::Key_F6: return TEntryKey::F6;
    case Qt::Key_F11: return TEntryKey::F11;
    case Qt::Key_F12: return TEntryKey::F12;
    default: return std::nullopt;
    }
}

// Keys that move between rows never reach the widgets below the editor, acted on or not.
bool AlwaysConsumed(TEntryKey key)
{
    switch (key) {
    case TEntryKey::Enter:
    case TEntryKey::Down:
    case TEntryKey::AltDown:
    case TEntryKey::CtrlDown:
    case TEntryKey::Up:
    case TEntryKey::CtrlUp:
    case TEntryKey::PageDown:
    case TEntryKey::PageUp: return true;
    default: return false;
    }
}

bool SameEditor(const TEntryEditor &a, const TEntryEditor &b)
{
    return a.Text == b.Text && a.Caret == b.Caret && a.SelectionStart == b.SelectionStart &&
           a.SelectionLength == b.SelectionLength && a.MaxLength == b.MaxLength;
}

// Alt with a letter is a command key (a button's mnemonic), never text: in a form without that
// button it still types nothing into any of the form's fields.
class TAltLettersFilter final : public QObject
{
public:
    explicit TAltLettersFilter(QWidget &form) : QObject(&form), m_form(form)
    {
        qApp->installEventFilter(this);
    }
    ~TAltLettersFilter() override { qApp->removeEventFilter(this); }
    TAltLettersFilter(const TAltLettersFilter &) = delete;
    TAltLettersFilter &operator=(const TAltLettersFilter &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl+Alt is AltGr on some keyboards: it types its characters.
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        if (!(modifiers & Qt::AltModifier) || (modifiers & Qt::ControlModifier) ||
            key->text().isEmpty() || !key->text().at(0).isPrint())
            return false;
        auto *field = qobject_cast<QLineEdit *>(watched);
        if (!field || !m_form.isAncestorOf(field))
            return false;
        // Not typed, and handed on as a key nobody took.
        key->ignore();
        return true;
    }

private:
    QWidget &m_form;
};

} // namespace

// ---- the editor --------------------------------------------------------------------------------

TEntryEditorEdit::TEntryEditorEdit(TEntryFormBase &form, QWidget *parent)
    : QLineEdit(parent), m_form(form)
{
    setObjectName(QStringLiteral("memoDatos"));
    setFrame(false);
    // Whatever way text arrives, the characters the study file cannot hold never get in.
    setValidator(new TStudyFileTextValidator(this));
    // Text that arrives other than by a key (the context menu's paste) is typing too. A key's
    // edit is handed on once the key is done, also when it typed the text that was selected.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_form.m_syncing)
            return;
        HoldToLength();
        if (m_inKey)
            m_editedByKey = true;
        else
            m_form.EditorTyped(*this);
    });
    auto selectionMoved = [this] {
        if (m_form.m_syncing)
            return;
        const int start = hasSelectedText() ? selectionStart() : cursorPosition();
        m_form.m_session.EditorSelectionChanged(cursorPosition(), start, int(selectedText().size()));
        m_form.m_shownEditor = m_form.m_session.Editor();
    };
    connect(this, &QLineEdit::cursorPositionChanged, this, selectionMoved);
    connect(this, &QLineEdit::selectionChanged, this, selectionMoved);
}

void TEntryEditorEdit::InsertHeldToLength(const QString &text)
{
    // Refused here with the box at once; the validator would refuse it too, a moment later.
    if (!AcceptTextForStudyFile(text) || (text.isEmpty() && !hasSelectedText()))
        return;
    insert(text); // an edit: held to the length as every edit is
}

void TEntryEditorEdit::HoldToLength()
{
    const TEntryEditor before = m_form.m_session.Editor();
    const QString now = text();
    const int limit = before.MaxLength;
    // A key's character was held to the length before it was typed; texts the program puts in
    // may be longer.
    if (m_inKey || limit <= 0 || now.size() <= limit || now.size() <= before.Text.size())
        return;
    // What the edit inserted lies between the part of the text before it that it kept at the
    // start and the part it kept at the end; of that, what fits is kept.
    const QString &old = before.Text;
    qsizetype head = 0;
    while (head < old.size() && head < now.size() && old[head] == now[head])
        ++head;
    qsizetype tail = 0;
    while (tail < old.size() - head && tail < now.size() - head &&
           old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const qsizetype inserted = now.size() - head - tail;
    const qsizetype fits = std::max<qsizetype>(limit - (now.size() - inserted), 0);
    const bool wasSyncing = m_form.m_syncing;
    m_form.m_syncing = true;
    setText(now.left(head) + now.mid(head, std::min(inserted, fits)) + now.right(tail));
    setCursorPosition(int(head + std::min(inserted, fits)));
    m_form.m_syncing = wasSyncing;
}

bool TEntryEditorEdit::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::Drop:
    case QEvent::MouseButtonRelease: {
        TEntryEditorEdit *current = m_form.CatchUpWithSession();
        // The row just made current may be typed in the other editor (the grid's combo).
        if (current && current != this &&
            (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod))
            return QCoreApplication::sendEvent(current, event);
        break;
    }
    default: break;
    }
    return QLineEdit::event(event);
}

void TEntryEditorEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly()) {
        InsertHeldToLength(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TEntryEditorEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (AcceptTextForStudyFile(event->commitString())) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent refused(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&refused);
}

void TEntryEditorEdit::dropEvent(QDropEvent *event)
{
    const QString dropped = event->mimeData() ? event->mimeData()->text() : QString();
    if (CharactersTheStudyFileCannotHold(dropped).isEmpty()) {
        QLineEdit::dropEvent(event);
        return;
    }
    event->ignore();
    // The reason is given once the drag has ended.
    QMetaObject::invokeMethod(this, [dropped] { AcceptTextForStudyFile(dropped); },
                              Qt::QueuedConnection);
}

void TEntryEditorEdit::keyPressEvent(QKeyEvent *event)
{
    if (!AcceptTextForStudyFile(event->text()))
        return;
    if (m_form.EditorKey(*this, event))
        return;
    if (event->matches(QKeySequence::Paste)) {
        InsertHeldToLength(QGuiApplication::clipboard()->text());
        return;
    }
    // What the engine left is typed as usual.
    m_inKey = true;
    m_editedByKey = false;
    QLineEdit::keyPressEvent(event);
    m_inKey = false;
    if (m_editedByKey)
        m_form.EditorTyped(*this);
}

// ---- the form ----------------------------------------------------------------------------------

TEntryFormBase::TEntryFormBase(QWidget *owner, TFormSession &session, bool withSizeButton)
    : QDialog(owner), m_session(session)
{
    setWindowTitle(session.Caption());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    new TAltLettersFilter(*this);

    m_buttonPanel = new QFrame(this);
    m_buttonPanel->setObjectName(QStringLiteral("panelBotones"));
    m_buttonPanel->setFixedHeight(kButtonPanelHeight);
    const struct
    {
        QToolButton *TEntryFormBase::*button;
        const char *name;
        const char *hint;
        const char *symbol;
        std::function<void(TFormSession &)> action;
    } buttons[] = {
        {&TEntryFormBase::btnPriReg, "btnPriReg", "Ir al primer registro", "|<",
         [](TFormSession &s) { s.FirstRecord(); }},
        {&TEntryFormBase::btnRegAnt, "btnRegAnt", "Registro anterior", "<",
         [](TFormSession &s) { s.PreviousRecord(); }},
        {&TEntryFormBase::btnRegSig, "btnRegSig", "Registro siguiente", ">",
         [](TFormSession &s) { s.NextRecord(); }},
        {&TEntryFormBase::btnUltReg, "btnUltReg", "Ir al último registro", ">|",
         [](TFormSession &s) { s.LastRecord(); }},
        {&TEntryFormBase::btnNueReg, "btnNueReg", "Nuevo registro", "+",
         [](TFormSession &s) { s.NewRecord(); }},
        {&TEntryFormBase::btnBorReg, "btnBorReg", "Borrar registro", "X",
         [](TFormSession &s) { s.DeleteRecord(); }},
        {&TEntryFormBase::btnProVar, "btnProVar", "Enseña propiedades", "i",
         [](TFormSession &s) { s.ShowProperties(); }},
        {&TEntryFormBase::btnIrReg, "btnIrReg", "Buscar registros", "?",
         [](TFormSession &s) { s.SearchRecords(); }},
        {&TEntryFormBase::btnIrSig, "btnIrSig", "Buscar siguiente", "?>",
         [](TFormSession &s) { s.SearchNext(); }},
        {&TEntryFormBase::btnIrAnt, "btnIrAnt", "Buscar anterior", "<?",
         [](TFormSession &s) { s.SearchPrevious(); }},
        {&TEntryFormBase::btnCalTamGra, "btnCalTamGra", "Calcular tamaños de grabación", "#", {}},
        {&TEntryFormBase::btnGuardar, "btnGuardar", "Guadar ahora", "G",
         [](TFormSession &s) { s.BackupNow(); }},
        {&TEntryFormBase::btnAyuda, "btnAyuda", "Ayuda", "Ayuda",
         [](TFormSession &s) { s.Help(); }},
    };
    int x = 4;
    for (const auto &spec : buttons) {
        if (spec.button == &TEntryFormBase::btnCalTamGra && !withSizeButton)
            continue;
        const bool entryOnly = spec.button == &TEntryFormBase::btnNueReg ||
                               spec.button == &TEntryFormBase::btnBorReg ||
                               spec.button == &TEntryFormBase::btnIrReg ||
                               spec.button == &TEntryFormBase::btnIrSig ||
                               spec.button == &TEntryFormBase::btnIrAnt ||
                               spec.button == &TEntryFormBase::btnCalTamGra ||
                               spec.button == &TEntryFormBase::btnGuardar;
        auto *button = new QToolButton(m_buttonPanel);
        button->setObjectName(QLatin1String(spec.name));
        button->setToolTip(QString::fromUtf8(spec.hint));
        button->setText(QString::fromUtf8(spec.symbol));
        button->setAutoRaise(true);
        // A click leaves the focus in the editor; Tab reaches them from the keyboard.
        button->setFocusPolicy(Qt::TabFocus);
        button->setGeometry(x, 4, kSpeedButtonSize, kSpeedButtonSize);
        if (entryOnly && !session.HasEntryButtons())
            button->hide();
        else
            x += kSpeedButtonSize;
        this->*spec.button = button;
        if (spec.action) {
            const auto action = spec.action;
            connect(button, &QToolButton::clicked, this, [this, action] {
                Run([&] { action(m_session); });
            });
        }
    }
    panelNumReg = new QLabel(m_buttonPanel);
    panelNumReg->setObjectName(QStringLiteral("panelNumReg"));
    panelNumReg->setFrameShape(QFrame::Panel);
    panelNumReg->setFrameShadow(QFrame::Sunken);
    panelNumReg->setAlignment(Qt::AlignCenter);
    panelNumReg->setGeometry(x + 8, 8, 90, 25);
    etiCol = new QLabel(m_buttonPanel);
    etiCol->setObjectName(QStringLiteral("etiCol"));
    etiCol->hide();
    btnAceptar = new QPushButton(session.AcceptCaption(), m_buttonPanel);
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), m_buttonPanel);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // Enter belongs to the editor; the buttons answer to their own keys and clicks.
    btnAceptar->setAutoDefault(false);
    btnCancelar->setAutoDefault(false);
    connect(btnAceptar, &QPushButton::clicked, this, [this] { Accept(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    btnCancelar->setVisible(session.HasEntryButtons());
    btnIrSig->setEnabled(false);
    btnIrAnt->setEnabled(false);

    connect(&m_session, &TFormSession::RequestsRan, this, [this] { Sync(); });
    // The form is active again, its editor with the keys, after each box it shows.
    KeepActivationAfterModalWindows();
    TranslateWidgetTree(this);
}

void TEntryFormBase::PlaceOverMainWindow()
{
    const TFormPrinc *main = FormPrinc();
    if (!main || !main->isVisible()) {
        resize(1000, 700);
        return;
    }
    const QRect frame = main->geometry();
    const int status = main->StatusPanel() ? main->StatusPanel()->height() : 0;
    setGeometry(frame.left() + 4, frame.top() + 42, frame.width() - 8, frame.height() - status - 48);
}

void TEntryFormBase::InsertPanelAboveButtons(QWidget *panel)
{
    auto *box = qobject_cast<QBoxLayout *>(layout());
    if (!box)
        return;
    box->insertWidget(box->indexOf(m_buttonPanel), panel);
}

void TEntryFormBase::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    QFont font = etiCol->font();
    font.setPointSize(std::clamp(int(CurrentStudy()->Properties().FontTam), 1, 72));
    etiCol->setFont(font);
    etiCol->adjustSize();
    PlaceRecordNumber();
}

void TEntryFormBase::PlaceRecordNumber()
{
    // The help button is the last of the row, as wide as its caption needs.
    const QRect help = btnAyuda->geometry();
    const int helpWidth = std::max(kSpeedButtonSize, btnAyuda->sizeHint().width());
    if (help.width() != helpWidth)
        btnAyuda->setGeometry(help.left(), help.top(), helpWidth, help.height());
    // The widest text the panel shows: the new record after the last one, of as many digits as
    // the study's largest record number, over the record count.
    const QString digits(QString::number(StudyRecordCount() + 1).size(), QLatin1Char('0'));
    const QFontMetrics metrics(panelNumReg->font());
    const int text = std::max(metrics.horizontalAdvance(digits + QLatin1Char('/') + digits),
                              metrics.horizontalAdvance(panelNumReg->text()));
    const int margins = 2 * panelNumReg->frameWidth() + 2 * metrics.horizontalAdvance(QLatin1Char(' '));
    const QRect number(btnAyuda->geometry().right() + 9, 8, std::max(90, text + margins), 25);
    if (panelNumReg->geometry() != number)
        panelNumReg->setGeometry(number);
    etiCol->move(number.right() + 11, number.center().y() - etiCol->height() / 2);

    // "&Aceptar" and "&Cancelar" keep to the right edge, and never over the record number or
    // the keypad column: the form is at least as wide as the row needs.
    const int used = (etiCol->isVisibleTo(this) ? etiCol->geometry().right() : number.right()) + 11;
    const int buttons = m_session.HasEntryButtons() ? 180 : 90;
    m_buttonPanel->setMinimumWidth(used + buttons);
    const int left = std::max(m_buttonPanel->width(), used + buttons) - buttons;
    btnAceptar->setGeometry(left, 8, 80, 25);
    btnCancelar->setGeometry(left + 90, 8, 80, 25);
}

void TEntryFormBase::done(int result)
{
    m_session.Close();
    QDialog::done(result);
}

void TEntryFormBase::reject()
{
    if (m_session.IsOpen() && !m_session.MayCloseWithoutStoring()) {
        Sync();
        return;
    }
    QDialog::reject();
}

void TEntryFormBase::Accept()
{
    if (!m_session.IsOpen()) {
        accept();
        return;
    }
    if (m_session.AcceptAndClose()) {
        accept();
        return;
    }
    Sync();
}

void TEntryFormBase::Sync()
{
    if (m_syncing || !m_session.IsOpen())
        return;
    m_syncing = true;
    SyncRows();
    PlaceEditor();
    SyncEditor();
    const TRecordButtons buttons = m_session.Buttons();
    btnPriReg->setEnabled(buttons.First);
    btnRegAnt->setEnabled(buttons.Previous);
    btnRegSig->setEnabled(buttons.Next);
    btnUltReg->setEnabled(buttons.Last);
    btnNueReg->setEnabled(buttons.NewRecord);
    btnBorReg->setEnabled(buttons.Delete);
    btnIrSig->setEnabled(buttons.SearchAgain);
    btnIrAnt->setEnabled(buttons.SearchAgain);
    btnGuardar->setVisible(m_session.HasEntryButtons() && m_session.BackupButtonVisible());
    panelNumReg->setText(m_session.RecordNumberText());
    etiCol->setVisible(m_session.KeypadColumnVisible());
    etiCol->setText(m_session.KeypadColumnLabel());
    etiCol->adjustSize();
    PlaceRecordNumber();
    // The editor takes the keys, also before the form is first shown: the focus it is given then
    // is the one the form opens with.
    if (TEntryEditorEdit *editor = CurrentEditor(); editor && editor->isVisibleTo(this) && !editor->hasFocus())
        editor->setFocus();
    m_syncing = false;
    emit Synced();
}

TEntryEditorEdit *TEntryFormBase::CatchUpWithSession()
{
    if (m_session.IsOpen() && !m_syncing)
        m_session.RunPendingRequests(); // brings the widgets in step when it ran anything
    return CurrentEditor();
}

void TEntryFormBase::SyncEditor()
{
    TEntryEditorEdit *shown = CurrentEditor();
    if (!shown)
        return;
    const TEntryEditor &editor = m_session.Editor();
    if (m_shownEditor && SameEditor(*m_shownEditor, editor) && shown->text() == editor.Text)
        return;
    shown->setText(editor.Text);
    if (editor.SelectionLength > 0)
        shown->setSelection(editor.SelectionStart, editor.SelectionLength);
    else
        shown->setCursorPosition(editor.Caret);
    m_shownEditor = editor;
}

bool TEntryFormBase::EditorKey(TEntryEditorEdit &editor, QKeyEvent *event)
{
    if (!m_session.IsOpen())
        return false;
    m_session.ComboKey(event->key() == Qt::Key_Delete);
    if (const std::optional<TEntryKey> key = EntryKeyOf(*event)) {
        const bool acted = m_session.KeyPressed(*key);
        Sync();
        if (!acted && (*key == TEntryKey::CtrlHome || *key == TEntryKey::CtrlEnd)) {
            // No record to go to: the caret goes to the start or end of the text, as in any
            // text box, and the key never reaches the grid behind the editor (which would move
            // to another row and drop the text typed).
            if (*key == TEntryKey::CtrlHome)
                editor.home(false);
            else
                editor.end(false);
            return true;
        }
        return acted || AlwaysConsumed(*key);
    }
    const QString typed = event->key() == Qt::Key_Backspace ? QStringLiteral("\b") : event->text();
    if (typed.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const QChar c = typed.at(0);
    if (c != QLatin1Char('\b') && !c.isPrint())
        return false;
    const TTypedCharacter what = m_session.CharacterTyped(c);
    if (what == TTypedCharacter::Consumed) {
        Sync();
        return true;
    }
    if (c == QLatin1Char('\b'))
        return false;
    // The numeric keypad's decimal key types the regional decimal separator in a numeric
    // field, unless keypad keying takes it as the next group.
    const bool keypadDecimal = (event->modifiers() & Qt::KeypadModifier) &&
                               (event->key() == Qt::Key_Period || event->key() == Qt::Key_Comma);
    if (keypadDecimal && what == TTypedCharacter::Insert) {
        const TVariable *variable = CurrentStudy()->VariableAt(m_session.CurrentVariable());
        const std::uint8_t kind = variable ? variable->GetValueKind() : VarKind::Undefined;
        if (kind == VarKind::NumMet || kind == VarKind::NumOrd) {
            editor.InsertHeldToLength(TMisc::GetDecimalSeparator());
            return true;
        }
    }
    // The length limit applies to typing only.
    const int limit = m_session.Editor().MaxLength;
    if (limit > 0 && editor.text().size() - editor.selectedText().size() + 1 > limit)
        return true;
    if (what == TTypedCharacter::InsertSemicolon) {
        const bool wasSyncing = m_syncing;
        m_syncing = true;
        editor.insert(QStringLiteral(";"));
        m_syncing = wasSyncing;
        EditorTyped(editor);
        return true;
    }
    return false;
}

void TEntryFormBase::EditorTyped(TEntryEditorEdit &editor)
{
    const QString text = editor.text();
    m_session.EditorTextTyped(text, editor.cursorPosition());
    // The engine took the text as it stands: the caret stays where the user has it.
    if (m_session.Editor().Text == text)
        m_shownEditor = m_session.Editor();
    Sync();
}
