// TformLisCod, the code list popup: placing it beside the field, preselecting what the field
// holds, and the values a choice gives.

#include "app/FRLisCod.h"

#include "app/Languages.h"

#include "expr/Evaluador.h"
#include "model/support/Misc.h"
#include "model/study/StudyDefinitions.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/kinds/Tipo.h"
#include "model/kinds/Variable.h"
#include "platform/Conversions.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The popup's fixed width in pixels; each list item's size hint is 4 pixels narrower.
constexpr int kPopupWidth = 202;
// The height cap in list lines: with more than ten codes the popup stops growing and the list
// scrolls.
constexpr int kMaxVisibleLines = 11;

// Removes every double quote, inner ones too. Text-kind labels go through it both when they are
// listed and when Preselect matches them, so the two compare alike.
QString WithoutQuotes(QString text)
{
    return text.remove(QLatin1Char('"'));
}

} // namespace

TformLisCod::TformLisCod(QWidget *owner, const QString &currentText, int variableIndex)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), VariableIndex(variableIndex)
{
    setObjectName(QStringLiteral("formLisCod"));
    setWindowTitle(QStringLiteral("Lista de códigos"));
    // Modal, so exec() in ChooseFromCodeListPopup holds the entry form until a choice, Escape or a
    // right click ends the popup.
    setModal(true);

    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::Box);
    panel->setLineWidth(1);
    listboxCod = new QListWidget(panel);
    listboxCod->setObjectName(QStringLiteral("listboxCod"));
    listboxCod->setFrameShape(QFrame::NoFrame);
    listboxCod->setUniformItemSizes(true);
    // Keys arrive at the list and mouse presses at its viewport, so both carry the filter;
    // eventFilter turns Enter, Escape and a right click into a choice or a cancel.
    listboxCod->installEventFilter(this);
    listboxCod->viewport()->installEventFilter(this);
    (new QVBoxLayout(panel))->setContentsMargins(0, 0, 0, 0);
    panel->layout()->addWidget(listboxCod);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    TranslateWidgetTree(this);

    const TVariable *variable = CurrentStudy()->VariableAt(variableIndex);
    // An index with no variable gives the Undefined kind, so the list uses single selection and
    // shows the labels as the study names them; Preselect then returns without selecting.
    const std::uint8_t kind = variable ? variable->GetValueKind() : VarKind::Undefined;
    const bool multiple = kind == VarKind::Multiple;
    const bool textKind = kind == VarKind::Alfanumerica;
    listboxCod->setSelectionMode(multiple ? QAbstractItemView::MultiSelection
                                          : QAbstractItemView::SingleSelection);
    const int codes = StudyCodeCount(variableIndex);
    for (int i = 0; i < codes; ++i) {
        const QString name = StudyCodeName(variableIndex, i);
        listboxCod->addItem(textKind ? WithoutQuotes(name) : name);
    }

    // One line per code and one more, scrolling past eleven lines.
    const int line = listboxCod->fontMetrics().height();
    for (int i = 0; i < listboxCod->count(); ++i)
        listboxCod->item(i)->setSizeHint(QSize(kPopupWidth - 4, line));
    // The popup shows one line more than there are codes, up to eleven: 3 codes give 4 lines, 10
    // give 11, 25 give 11. The extra 2 pixels of height leave room for the panel's one-pixel box
    // at the top and the bottom.
    const int lines = codes <= 10 ? codes + 1 : kMaxVisibleLines;
    setFixedSize(kPopupWidth, line * lines + 2);

    // Runs after the list is filled and its selection mode is set, since it looks rows up by label
    // text.
    Preselect(currentText, multiple, textKind);
    connect(listboxCod, &QListWidget::itemDoubleClicked, this, [this] { Choose(); });
}

// An empty field selects the label of the variable's default value. A single response selects its
// one label, and a multiple response selects each label found among its parts. A value with no
// label, or a label not in the list, selects nothing; setCurrentRow(-1) then leaves no current
// row.
void TformLisCod::Preselect(const QString &currentText, bool multiple, bool textKind)
{
    const TVariable *variable = CurrentStudy()->VariableAt(VariableIndex);
    if (!variable)
        return;
    auto rowOfLabelFor = [&](const QString &value) {
        QString label = variable->FindLabelByText(value);
        if (textKind)
            label = WithoutQuotes(label);
        if (label.isEmpty())
            return -1;
        for (int i = 0; i < listboxCod->count(); ++i)
            if (listboxCod->item(i)->text() == label)
                return i;
        return -1;
    };
    if (currentText.isEmpty()) {
        listboxCod->setCurrentRow(rowOfLabelFor(variable->GetDefaultValue()));
        return;
    }
    if (!multiple) {
        listboxCod->setCurrentRow(rowOfLabelFor(currentText));
        return;
    }
    // Split where the choice joins, so that what the list wrote is found again.
    const QString separator = TMisc::GetListSeparator().left(1);
    int first = -1;
    // With no list separator, the text splits at ";". Example: parts whose labels sit on rows 0
    // and 2 select those two rows, and row 0 becomes current.
    for (const QString &part : currentText.split(separator.isEmpty() ? QStringLiteral(";") : separator)) {
        const int row = rowOfLabelFor(part);
        if (row < 0)
            continue;
        listboxCod->item(row)->setSelected(true);
        if (first < 0)
            first = row;
    }
    // NoUpdate moves the current row without touching the selection built above, which a plain
    // setCurrentRow could change in multi-selection mode.
    if (first >= 0)
        listboxCod->setCurrentRow(first, QItemSelectionModel::NoUpdate);
}

void TformLisCod::Choose()
{
    // Joins with the separator's first character only, the same one Preselect splits at.
    const QString separator = TMisc::GetListSeparator().left(1);
    // The field holds exactly what is chosen: nothing chosen empties it.
    QString text;
    // Rows are visited in list order, so the values come out in code order however they were
    // picked. Example: rows 2 and 0 selected with values 3 and 1 give "1;3" when the separator is
    // ";". A code whose value cannot be read adds an empty piece.
    bool any = false;
    for (int i = 0; i < listboxCod->count(); ++i) {
        if (!listboxCod->item(i)->isSelected())
            continue;
        const QString value = CodeValueText(VariableIndex, i);
        text = any ? text + separator + value : value;
        any = true;
    }
    m_chosen = text;
    accept();
}

// On the list, Enter or Return chooses and Escape cancels; a right button press on the list's area
// also cancels. Each of these events is eaten so the list does not act on it too, and every other
// event goes on as usual.
bool TformLisCod::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Choose();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress && watched == listboxCod->viewport()) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TformLisCod::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const QScreen *screen = QGuiApplication::screenAt(geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // After showing, a popup that runs past its screen's right edge is pulled left until its right
    // edge meets the screen's. QRect::right() is left + width - 1, hence the + 1. Example: with
    // the screen's right at 1919 and a width of 202, x becomes 1718.
    if (screen && geometry().right() > screen->geometry().right())
        move(screen->geometry().right() - width() + 1, y());
    listboxCod->setFocus();
}

QString TformLisCod::CodeValueText(int variableIndex, int codeIndex)
{
    const TVariable *variable = CurrentStudy()->VariableAt(variableIndex);
    if (!variable || codeIndex < 0 || codeIndex >= variable->CodeCount())
        return QString();
    const QString text = StudyCodeValue(variableIndex, codeIndex);
    // Each kind's scanner reads the code's text from position 1. A scan failure, a missing
    // variable or a code index outside 0..CodeCount()-1 gives "".
    int pos = 1;
    double low = 0;
    double high = 0;
    switch (variable->GetValueKind()) {
    case VarKind::CatNom:
    case VarKind::Multiple:
    case VarKind::NumMet:
    case VarKind::NumOrd:
        if (!TEvaluador::ScanRealRange(text, pos, low, high))
            return QString();
        // A range whose lower bound is not finite is open below, so the upper bound is given
        // instead.
        return vexaldrin::FloatToStr(TTipo::IsFiniteValue(low) ? low : high);
    case VarKind::Alfanumerica: {
        QString value;
        return TEvaluador::ScanQuotedString(text, pos, value) ? value : QString();
    }
    case VarKind::Fecha:
        if (!TEvaluador::ScanDateRange(text, pos, low, high))
            return QString();
        // A date range starting at 1/1/1 counts as open below, and so does a time range starting
        // at 0 just below; both then give their upper bound.
        return DateToText(low == vexaldrin::EncodeDate(1, 1, 1) ? high : low);
    case VarKind::Hora:
        if (!TEvaluador::ScanTimeRange(text, pos, low, high))
            return QString();
        return TimeToText(low == 0 ? high : low);
    default:
        return QString();
    }
}

QPoint TformLisCod::PositionBeside(const QRect &fieldOnScreen, const QSize &popupSize,
                                   const QRect &screen)
{
    QPoint position(fieldOnScreen.left(), fieldOnScreen.bottom() + 1);
    // Example on a 1920 x 1080 screen at the origin, whose half line is y 540: a field with its
    // bottom at 300 gets the popup at y 301. A field from 760 to 790 gets it at 760 minus the
    // popup's height. A field at x 1800 with a 202-wide popup has the popup moved to x 1718. The
    // vertical position is never clamped.
    if (fieldOnScreen.bottom() >= screen.top() + screen.height() / 2)
        position.setY(fieldOnScreen.top() - popupSize.height());
    if (position.x() + popupSize.width() > screen.left() + screen.width())
        position.setX(screen.left() + screen.width() - popupSize.width());
    return position;
}

bool ChooseFromCodeListPopup(QWidget *owner, int variableIndex, const QString &currentText,
                             const QRect &fieldOnScreen, QString &chosen)
{
    TformLisCod popup(owner, currentText, variableIndex);
    // Uses the screen under the field's centre, else the primary screen; with no screen at all,
    // the popup is not moved.
    const QScreen *screen = QGuiApplication::screenAt(fieldOnScreen.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        popup.move(TformLisCod::PositionBeside(fieldOnScreen, popup.size(), screen->geometry()));
    // chosen is written only on Accepted, so a cancel leaves the caller's text as it was.
    if (popup.exec() != QDialog::Accepted)
        return false;
    chosen = popup.ChosenText();
    return true;
}
