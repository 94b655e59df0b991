// TFormRegDatNuevo, the page-style record entry form: laying the fields out as "Básica",
// "Simple" or "Especial" and placing the editor over the current one.

#include "app/FRRegDatNuevo.h"

#include "app/KindIcons.h"
#include "app/entry/KeypadCodes.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Globals.h"
#include "model/study/Lin.h"
#include "model/study/StudyDefinitions.h"
#include "model/rules/ValueText.h"
#include "model/kinds/Variable.h"
#include "platform/LanguageDictionary.h"
#include "platform/Sound.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The height of every field box. PlaceEditor insets the editor 3 pixels top and bottom, leaving it
// 15 high.
constexpr int kEditHeight = 21;
// Value labels are navy. Green marks a stored value of "-" or a translated "Filtrado".
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kGreen(0x00, 0x80, 0x00);
// The editor's colour: the palette's money green.
const QColor kEditorColour(0xC0, 0xDC, 0xC0);

// Plain text keeps names containing markup characters literal. adjustSize sizes the label to its
// text, and layout 0 reads that width to place the box.
QLabel *PlainLabel(const QString &text, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    label->adjustSize();
    return label;
}

void SetTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace

// The session's fixed layout, when 0 or more, overrides the requested one, and the result is
// clamped to the three layouts BuildPage knows. For example, fixed -1 and requested 5 give 2.
TFormRegDatNuevo::TFormRegDatNuevo(QWidget *owner, TFormSession &session, int layout)
    : TEntryFormBase(owner, session, session.HasEntryButtons()),
      m_layout(std::clamp(session.FixedPageLayout() >= 0 ? session.FixedPageLayout() : layout, 0, 2))
{
    setObjectName(QStringLiteral("FormRegDatNuevo"));
    session.SetLayout(m_layout);

    // Only vertical scrolling is used, and PlaceEditor sets it field by field. The page keeps the
    // size BuildPage gives it.
    Pagina = new QScrollArea(this);
    Pagina->setObjectName(QStringLiteral("Pagina"));
    Pagina->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Pagina->setWidgetResizable(false);
    auto *formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);
    formLayout->addWidget(Pagina, 1);
    formLayout->addWidget(ButtonPanel());
    // The form is placed before BuildPage, which reads the form's width and height to size the
    // page.
    PlaceOverMainWindow();

    // The page has no parent until setWidget hands it to the scroll area. The editor and button
    // are its children, so they scroll with the fields.
    m_page = new QWidget;
    memoDatos = new TEntryEditorEdit(*this, m_page);
    QFont bold = memoDatos->font();
    bold.setBold(true);
    memoDatos->setFont(bold);
    QPalette palette = memoDatos->palette();
    palette.setColor(QPalette::Base, kEditorColour);
    palette.setColor(QPalette::Text, Qt::black);
    memoDatos->setPalette(palette);
    btnLisCod = new QToolButton(m_page);
    btnLisCod->setObjectName(QStringLiteral("btnLisCod"));
    btnLisCod->setArrowType(Qt::DownArrow);
    btnLisCod->setFocusPolicy(Qt::NoFocus);
    connect(btnLisCod, &QToolButton::clicked, this, &TFormRegDatNuevo::CodeListClicked);
    // BuildPage measures box widths with memoDatos's bold font, so the editor is set up first.
    BuildPage();
    Pagina->setWidget(m_page);
    Pagina->setFocusPolicy(Qt::NoFocus);
    // The filter sees the editor's FocusIn, to tell a Tab arrival from a Shift+Tab arrival.
    memoDatos->installEventFilter(this);

    // The size button may be absent; then no resizing is offered.
    if (btnCalTamGra)
        connect(btnCalTamGra, &QToolButton::clicked, this, &TFormRegDatNuevo::ComputeEntrySizes);
    Sync();
}

// Both -1 and an index past the fields give null, and PlaceEditor then hides the editor.
QLineEdit *TFormRegDatNuevo::EditBox(int field) const
{
    return field >= 0 && field < FieldCount() ? m_edits[std::size_t(field)] : nullptr;
}

QLabel *TFormRegDatNuevo::ValueLabel(int field) const
{
    return field >= 0 && field < int(m_valueLabels.size()) ? m_valueLabels[std::size_t(field)] : nullptr;
}

// A linear search. Anything that is not a field box, memoDatos included, gives -1.
int TFormRegDatNuevo::IndexOfField(const QObject *editBox) const
{
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        if (m_edits[i] == editBox)
            return int(i);
    return -1;
}

void TFormRegDatNuevo::BuildPage()
{
    // The page's size is the scroll box's, as the form is placed.
    const int pageWidth = std::max(width() - 24, 200);
    const int pageHeight = std::max(height() - ButtonPanel()->height() - 4, 100);
    // x and y are the next placement point. heightUsed counts the height taken on the current
    // screen. screenScroll is the scroll value that brings that screen to the top.
    int x = 20;
    int y = 10;
    int page = 1;
    int heightUsed = 10;
    int screenScroll = 0;
    const bool showFieldSize = StudyShowFieldSize();

    // A red banner across the page with "Página" translated and the page number in bold yellow.
    auto pagePanel = [&](int top) {
        QLabel *panel = PlainLabel(
            vexaldrin::Translate(QStringLiteral("Página ")) + QString::number(page), m_page, true);
        panel->setAutoFillBackground(true);
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, Qt::red);
        palette.setColor(QPalette::WindowText, Qt::yellow);
        panel->setPalette(palette);
        panel->setAlignment(Qt::AlignCenter);
        panel->setGeometry(5, top, pageWidth - 20, 15);
    };
    auto kindIcon = [&](int top, std::uint8_t kind) {
        auto *icon = new QLabel(m_page);
        icon->setPixmap(KindPixmap(kind));
        icon->setGeometry(10, top, KindIconSize, KindIconSize);
    };

    // Names, boxes and value labels are placed by the widths their texts take in their fonts.
    QFont boldFont = m_page->font();
    boldFont.setBold(true);
    const QFontMetrics nameMetrics(boldFont);
    const QFontMetrics editorMetrics(memoDatos->font());
    auto nameWidth = [&](const QString &name) {
        return nameMetrics.boundingRect(QRect(), Qt::AlignLeft | Qt::TextSingleLine, name).width();
    };
    auto boxWidth = [&](int index, std::uint8_t valueKind) {
        // Multiple-value fields get a fixed 180 pixels.
        if (valueKind == VarKind::Multiple)
            return 180;
        const int length = StudyEntryMaxLength(index);
        // At most 50 characters of a text, the 19 of a date and time, 10 of anything else.
        const int shown = valueKind == VarKind::Alfanumerica ? 50
                          : valueKind == VarKind::FechaHora  ? 19
                                                             : 10;
        // For example, a text variable of length 80 is measured as 50 zeros plus 40 pixels. A
        // numeric one of length 4 is four zeros plus 40. A negative length gives a 40-pixel box.
        const int characters = std::clamp(length, 0, shown);
        return editorMetrics.horizontalAdvance(QString(characters, QLatin1Char('0'))) + 40;
    };

    // One field per row of the session, in order.
    const int count = Session().RowCount();
    // "Simple" and "Especial" set the boxes in a column right of the widest name, and the value
    // labels right of the widest box (never nearer than the usual 180 and 380).
    int boxLeft = 180;
    int labelLeft = 380;
    // For example, with the widest name 200 pixels and the widest box 250, boxLeft = max(180, 240)
    // = 240 and labelLeft = 240 + max(200, 260) = 500.
    if (m_layout != 0) {
        int names = 0;
        int boxes = 0;
        for (int row = 0; row < count; ++row) {
            const int index = Session().RowVariable(row);
            const TVariable *variable = CurrentStudy()->VariableAt(index);
            // Rows without a variable are skipped here and in the placing loop below.
            if (!variable)
                continue;
            names = std::max(names, nameWidth(DecoratedVariableName(
                                        variable->GetName(), CalcCentreMode, showFieldSize,
                                        variable->RecordingField, variable->RecordingType)));
            boxes = std::max(boxes, boxWidth(index, variable->GetValueKind()));
        }
        boxLeft = std::max(boxLeft, 30 + names + 10);
        labelLeft = boxLeft + std::max(labelLeft - 180, boxes + 10);
    }
    for (int row = 0; row < count; ++row) {
        const int index = Session().RowVariable(row);
        const TVariable *variable = CurrentStudy()->VariableAt(index);
        if (!variable)
            continue;
        // A field the session does not show takes no room and is never visited.
        const bool shown = Session().RowShown(row);
        // The page's children are counted before this field's widgets exist. If the field is not
        // shown, every widget added since is hidden.
        std::size_t widgetsBefore = std::size_t(m_page->children().size());
        const QString name = DecoratedVariableName(variable->GetName(), CalcCentreMode, showFieldSize,
                                                   variable->RecordingField, variable->RecordingType);
        const int editWidth = boxWidth(index, variable->GetValueKind());
        auto *edit = new QLineEdit(m_page);
        // Boxes only display the row text. Typing happens in memoDatos laid over the current box.
        edit->setReadOnly(true);
        // A click makes the field current; Tab reaches the fields through the editor.
        edit->setFocusPolicy(Qt::ClickFocus);
        edit->installEventFilter(this);
        QLabel *valueLabel = nullptr;

        // Fields flow left to right as name, box, then a 40-pixel gap. A page break starts a
        // banner on lines of its own.
        if (m_layout == 0) {
            if (variable->PageBreak) {
                ++page;
                y += 22;
                heightUsed += 22;
                pagePanel(y + 4);
                y += 22;
                heightUsed += 22;
                x = 20;
            }
            QLabel *label = PlainLabel(name, m_page, true);
            label->move(x, y + 4);
            const int labelWidth = std::max(label->width(), nameWidth(name));
            x += labelWidth + 10;
            edit->setGeometry(x, y, editWidth, kEditHeight);
            x += editWidth + 40;
            // On overflow, the name and box just placed move to the start of the next 22-pixel
            // line. The next field then starts 10 past this box instead of 40.
            if (x > pageWidth) {
                y += 22;
                heightUsed += 22;
                label->move(20, y + 4);
                x = 20 + labelWidth + 10;
                edit->move(x, y);
                x += editWidth + 10;
            }
            // Once this screen's height passes the page height less 10, a new screen begins here.
            // Fields from here on scroll so that this line sits 10 pixels below the top.
            if (pageHeight - 10 < heightUsed) {
                screenScroll = y - 10;
                heightUsed = 10;
            }
        } else if (m_layout == 1) {
            // One field per 22-pixel row: kind icon, name at 30, box at boxLeft and value label at
            // labelLeft.
            if (variable->PageBreak) {
                ++page;
                pagePanel(y + 4);
                y += 22;
                heightUsed += 22;
                // The page panel shows whether or not the field does.
                widgetsBefore = std::size_t(m_page->children().size());
            }
            kindIcon(y + 4, variable->GetKind());
            PlainLabel(name, m_page, true)->move(30, y + 4);
            edit->setGeometry(boxLeft, y, editWidth, kEditHeight);
            valueLabel = PlainLabel(QString(), m_page);
            valueLabel->move(labelLeft, y + 4);
            // A hidden field does not advance y, so the next field is placed over its hidden
            // widgets.
            if (shown) {
                y += 22;
                heightUsed += 22;
            }
            if (pageHeight - 10 < heightUsed) {
                screenScroll = y - 10;
                heightUsed = 10;
            }
        } else {
            // Each field gets a raised 70-high panel with icon, label text in red, name, aux text,
            // box and value label, and takes 75 pixels.
            if (variable->PageBreak) {
                ++page;
                pagePanel(y + 4);
                y += 22;
                heightUsed += 22;
            }
            auto *bevel = new QFrame(m_page);
            bevel->setFrameShape(QFrame::Panel);
            bevel->setFrameShadow(QFrame::Raised);
            bevel->setGeometry(5, y - 2, width() - 40, 70);
            kindIcon(y + 2, variable->GetKind());
            QLabel *extra = PlainLabel(variable->GetLabel(), m_page, true);
            SetTextColour(extra, Qt::red);
            extra->move(30, y + 4);
            PlainLabel(name, m_page, true)->move(30, y + 30);
            PlainLabel(variable->AuxText, m_page)->move(30, y + 50);
            edit->setGeometry(boxLeft, y + 26, editWidth, kEditHeight);
            valueLabel = PlainLabel(QString(), m_page);
            valueLabel->move(labelLeft, y + 30);
            // The bevel was created after the box and would cover it, so the box is raised above
            // it.
            edit->raise();
            y += 75;
            heightUsed += 75;
            if (pageHeight - 10 < heightUsed) {
                // y has already moved 75 past this field, so y - 85 puts the field's top 10 pixels
                // below the screen's top.
                screenScroll = y - 85;
                heightUsed = 10;
            }
        }
        if (valueLabel)
            SetTextColour(valueLabel, kNavy);
        if (!shown) {
            const QObjectList children = m_page->children();
            for (std::size_t k = widgetsBefore; k < std::size_t(children.size()); ++k)
                if (auto *widget = qobject_cast<QWidget *>(children[qsizetype(k)]))
                    widget->hide();
        }
        // Every per-field vector grows by one entry together, so one index serves all of them.
        // Stale means the first SyncRows writes this box.
        m_edits.push_back(edit);
        m_valueLabels.push_back(valueLabel);
        m_scroll.push_back(screenScroll);
        m_shown.emplace_back();
        m_shownCodeCounts.push_back(0);
        m_stale.push_back(true);
    }
    // Tall enough for the last screen to be scrolled to its own top.
    m_page->resize(pageWidth, std::max(y + 40, screenScroll + pageHeight));
    // The editor and button were created before the fields, so they are raised back above them.
    memoDatos->raise();
    btnLisCod->raise();
    // Only layouts 1 and 2 have the code-list button; in layout 0 the editor covers the whole box.
    btnLisCod->setVisible(m_layout != 0);
}

int TFormRegDatNuevo::ShownFieldFrom(int field, int step) const
{
    // The walk starts one step from field and returns the first row the session shows, or -1 past
    // either end. So -1 with step 1 finds the first shown field, and FieldCount() with step -1
    // finds the last.
    for (int k = field + step; k >= 0 && k < FieldCount() && k < Session().RowCount(); k += step)
        if (Session().RowShown(k))
            return k;
    return -1;
}

bool TFormRegDatNuevo::focusNextPrevChild(bool next)
{
    // Tab inside the editor moves between shown fields. Past the first or last, the usual focus
    // chain takes over, for example to the buttons.
    if (QApplication::focusWidget() == memoDatos && Session().IsOpen()) {
        const int field = ShownFieldFrom(Session().CurrentRow(), next ? 1 : -1);
        if (field >= 0) {
            Run([&] { Session().SelectRow(field); });
            return true;
        }
    }
    return TEntryFormBase::focusNextPrevChild(next);
}

bool TFormRegDatNuevo::eventFilter(QObject *watched, QEvent *event)
{
    // Tab from the buttons comes back to the first field, Shift+Tab to the last.
    if (watched == memoDatos && event->type() == QEvent::FocusIn && !Syncing() &&
        Session().IsOpen()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Arriving by Tab selects the first shown field and by Shift+Tab the last. A click or any
        // other reason keeps the current field.
        const int field = reason == Qt::TabFocusReason       ? ShownFieldFrom(-1, 1)
                          : reason == Qt::BacktabFocusReason ? ShownFieldFrom(FieldCount(), -1)
                                                             : -1;
        if (field >= 0 && field != Session().CurrentRow())
            Run([&] { Session().SelectRow(field); });
    }
    // An edit box that receives the focus makes its field current.
    if (event->type() == QEvent::FocusIn && !Syncing()) {
        // Every watched object reaches here. IndexOfField keeps only field boxes, so memoDatos and
        // the grid-like widgets give -1.
        const int field = IndexOfField(watched);
        if (field >= 0)
            Session().SelectRow(field);
    }
    return TEntryFormBase::eventFilter(watched, event);
}

void TFormRegDatNuevo::SyncRows()
{
    const TFormSession &session = Session();
    const TValueColumn column = session.ValueColumn();
    // Both counts bound the loop, so a session with fewer rows than built fields never indexes
    // past its rows.
    for (int field = 0; field < FieldCount() && field < session.RowCount(); ++field) {
        const std::size_t k = std::size_t(field);
        const QString text = session.RowText(field);
        const TVariable *variable = StudyVariableAt(session.RowVariable(field));
        const int codes = variable ? variable->CodeCount() : 0;
        // The stored value beside a field changes with the record, not with the row text.
        if (!m_stale[k] && m_shown[k] == text && m_shownCodeCounts[k] == codes &&
            column != TValueColumn::StoredValue)
            continue;
        m_shown[k] = text;
        m_shownCodeCounts[k] = codes;
        m_stale[k] = false;
        m_edits[k]->setText(text);
        QLabel *label = m_valueLabels[k];
        // Value labels exist only in layouts 1 and 2. A hidden field still gets its box text but
        // no label.
        if (!label || !session.RowShown(field))
            continue;
        try {
            QString shown;
            bool green = false;
            if (column == TValueColumn::StoredValue && session.RowShowsCodeNames(field)) {
                // The value just accepted, by the names of its codes.
                shown = FormatValueLabels(StudyVariableAt(session.RowVariable(field)), text, true,
                                          true);
            } else if (column == TValueColumn::StoredValue) {
                shown = session.StoredText(field);
                green = shown == QLatin1String("-");
            } else if (column == TValueColumn::CodeNames) {
                shown = FormatValueLabels(StudyVariableAt(session.RowVariable(field)), text, true,
                                          true);
                green = shown == vexaldrin::Translate(QStringLiteral("Filtrado"));
            }
            // With no value column the label is hidden, though its text is still set.
            label->setVisible(column != TValueColumn::None);
            SetTextColour(label, green ? kGreen : kNavy);
            label->setText(shown);
            label->adjustSize();
        } catch (const std::exception &) {
            // One field that cannot be shown does not stop the others.
            vexaldrin::CurrentSoundService().DefaultBeep();
        }
    }
}

void TFormRegDatNuevo::PlaceEditor()
{
    const QLineEdit *box = EditBox(Session().CurrentRow());
    if (!box) {
        memoDatos->hide();
        btnLisCod->hide();
        return;
    }
    const int field = Session().CurrentRow();
    QScrollBar *scroll = Pagina->verticalScrollBar();
    // The scroll changes only when this field is on another screen, so moving within a screen
    // keeps the page still.
    if (scroll->value() != m_scroll[std::size_t(field)])
        scroll->setValue(m_scroll[std::size_t(field)]);
    const QRect e = box->geometry();
    // For example, a box 120 by 21 in layout 1 gives an editor 99 wide and 15 high, and a 17 by 17
    // button at left plus 101. Layout 0 only leaves 2 pixels at each side.
    const int editorWidth = m_layout == 0 ? e.width() - 4 : e.width() - e.height();
    memoDatos->setGeometry(e.left() + 2, e.top() + 3, editorWidth, e.height() - 6);
    memoDatos->show();
    memoDatos->raise();
    if (m_layout != 0) {
        btnLisCod->setGeometry(e.left() + e.width() - e.height() + 2, e.top() + 2, e.height() - 4,
                               e.height() - 4);
        const TVariable *variable = CurrentStudy()->VariableAt(Session().CurrentVariable());
        btnLisCod->setEnabled(variable && variable->CodeCount() > 0);
        btnLisCod->show();
        btnLisCod->raise();
    }
    // With zero margins, this scrolls further only if the editor still lies outside the viewport
    // after the screen scroll.
    Pagina->ensureWidgetVisible(memoDatos, 0, 0);
}

void TFormRegDatNuevo::CodeListClicked()
{
    memoDatos->setFocus();
    Run([this] { Session().KeyPressed(TEntryKey::AltDown); });
    memoDatos->end(false);
}

void TFormRegDatNuevo::ComputeEntrySizes()
{
    // Collects each variable whose computed entry size differs from its RecordingField. If none
    // differ, nothing changes.
    std::vector<std::pair<TVariable *, int>> sizes;
    for (int index = 0; index < StudyVariableCount(); ++index) {
        TVariable *variable = CurrentStudy()->VariableAt(index);
        if (!variable)
            continue;
        const int size = StudyComputeEntrySize(index);
        if (size != variable->RecordingField)
            sizes.emplace_back(variable, size);
    }
    if (sizes.empty())
        return;
    // The record is loaded again on the new page: what was typed into it goes, if the operator
    // agrees; else nothing changes.
    if (!Session().MayDropTypedValues()) {
        Sync();
        return;
    }
    for (const auto &[variable, size] : sizes)
        variable->RecordingField = size;
    SetStudyModified(true);
    // The page is built again for the new field sizes; the editor moves to the new page.
    QWidget *old = Pagina->takeWidget();
    m_page = new QWidget;
    memoDatos->setParent(m_page);
    btnLisCod->setParent(m_page);
    m_edits.clear();
    m_valueLabels.clear();
    m_scroll.clear();
    m_shown.clear();
    m_shownCodeCounts.clear();
    m_stale.clear();
    btnCalTamGra->setEnabled(false);
    BuildPage();
    Pagina->setWidget(m_page);
    delete old;
    // The record is reloaded after the new page exists. Every new box is stale, so its values are
    // written into the new boxes.
    Run([this] { Session().ReloadRecord(); });
}
