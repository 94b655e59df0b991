// Building and showing the verification forms over a verification session, with the page form's
// panel that locates records.

#include "app/VerificationForms.h"

#include "app/EntryFormServices.h"
#include "app/FRPrinc.h"
#include "app/FRRegDat.h"
#include "app/FRRegDatNuevo.h"
#include "app/FRValEntDat.h"
#include "app/Languages.h"
#include "app/entry/VerificationFormSession.h"
#include "app/entry/VerificationSession.h"
#include "model/study/CurrentStudy.h"
#include "model/study/Estudi.h"
#include "model/support/Messages.h"
#include "model/study/Propietats.h"
#include "model/kinds/Variable.h"
#include "platform/LanguageDictionary.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Makes an auto-raised tool button; the hint and symbol are read as UTF-8, so accented tooltips
// such as the last button's come through.
QToolButton *SpeedButton(QWidget *parent, const char *name, const char *hint, const char *symbol)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(QString::fromUtf8(hint));
    button->setText(QString::fromUtf8(symbol));
    button->setAutoRaise(true);
    // A click leaves the focus where it was; Tab reaches them from the keyboard.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

bool ColumnCodeSwitch()
{
    // Without a main form the switch is off.
    const TFormPrinc *main = FormPrinc();
    return main && main->ColumnCodeSwitch();
}

} // namespace

void AddLocatePanel(TEntryFormBase &form, TVerificationSession &session)
{
    // The panel takes the tooltip background colour so that it stands apart from the rest of the
    // form.
    auto *panel = new QFrame(&form);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
    panel->setPalette(palette);
    auto *row = new QHBoxLayout(panel);
    // The selection variable may be absent: the label is then left empty and the step buttons are
    // hidden.
    const TVariable *selection = CurrentStudy()->VariableAt(session.SelectionVariable());
    auto *label = new QLabel(panel);
    label->setObjectName(QStringLiteral("etiVarLoc"));
    label->setTextFormat(Qt::PlainText);
    auto *edit = new QLineEdit(panel);
    edit->setObjectName(QStringLiteral("editVarLoc"));
    QToolButton *locate = SpeedButton(panel, "botoLoc", "Localizar registro por valor", "?");
    QToolButton *first = SpeedButton(panel, "botoValPri", "Ir al primer registro", "|<");
    QToolButton *previous = SpeedButton(panel, "botoValAnt", "Registro anterior", "<");
    QToolButton *next = SpeedButton(panel, "botoValSeg", "Registro siguiente", ">");
    QToolButton *last = SpeedButton(panel, "botoValUlt", "Ir al último registro", ">|");
    row->addWidget(label);
    row->addSpacing(10);
    row->addWidget(edit);
    row->addSpacing(10);
    row->addWidget(locate);
    row->addSpacing(10);
    // Zero default spacing puts the four step buttons side by side; the explicit 10-pixel spacings
    // above still separate the label, the edit and the locate button.
    row->setSpacing(0);
    for (QToolButton *button : {first, previous, next, last})
        row->addWidget(button);
    row->addStretch(1);
    // Stepping the value makes sense only for numbers and codes.
    const std::uint8_t kind = selection ? selection->GetKind() : VarKind::Undefined;
    const bool steps = kind == VarKind::CatNom || kind == VarKind::NumMet || kind == VarKind::NumOrd;
    for (QToolButton *button : {first, previous, next, last})
        button->setVisible(steps);
    TranslateWidgetTree(panel);
    label->setText(selection ? selection->GetName() : QString());

    // The lambda holds form and session by reference, so both must outlive the panel's buttons; in
    // ShowPageVerificationForm the form is destroyed before the session closes.
    auto locateText = [&form, &session](const QString &text) {
        session.LocateRecord(text);
        form.Sync();
    };
    QObject::connect(locate, &QToolButton::clicked, edit, [edit, locateText] { locateText(edit->text()); });
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [edit, locateText] { locateText(edit->text()); });
    // Previous steps by -1 and next by +1 from the edit's text; when the session gives the same
    // text back, nothing is located.
    for (auto [button, step] : {std::pair{previous, -1}, std::pair{next, 1}}) {
        QObject::connect(button, &QToolButton::clicked, edit, [edit, &session, locateText, step] {
            const QString stepped = session.StepLocateText(edit->text(), step);
            if (stepped == edit->text())
                return;
            edit->setText(stepped);
            locateText(stepped);
        });
    }
    // After every sync the edit shows the current record's value of the selection variable, except
    // while the user has focus in it or the session is closed.
    QObject::connect(&form, &TEntryFormBase::Synced, edit, [edit, &session] {
        if (session.IsOpen() && !edit->hasFocus())
            edit->setText(StudyCellText(StudyCurrentRecord(), session.SelectionVariable()));
    });
    edit->setText(StudyCellText(StudyCurrentRecord(), session.SelectionVariable()));
    form.InsertPanelAboveButtons(panel);
}

void ShowGridVerificationForm(QWidget *owner)
{
    // The differences dialog starts without a parent and is pointed at the form once the form
    // exists.
    TEntryFormServices services(ColumnCodeSwitch());
    TDialogVerificationDifferences differences(nullptr, services);
    TVerificationSession session(TVerificationPolicy::GridForm(), services, differences);
    // A session that does not open shows nothing and rebuilds nothing.
    if (!session.Open())
        return;
    {
        // The inner block destroys the form and the form session before the session is closed and
        // the grid rebuilt.
        TVerificationFormSession formSession(session, services);
        TformRegDat form(owner, formSession, 0);
        form.setObjectName(QStringLiteral("FormValDat"));
        differences.SetOwner(&form);
        // The info box is shown whenever the study's TipusGrav property is anything other than 3,
        // before the form runs.
        if (CurrentStudy()->Properties().TipusGrav != 3)
            ShowInfoBox(vexaldrin::Translate(QStringLiteral("Debido al elevado número de variables "
                                                            "existente,\rse utilizará la "
                                                            "verificación estándar con rejilla.")),
                        formSession.Caption());
        form.exec();
    }
    session.Close(false);
    services.RebuildGrid();
}

void ShowPageVerificationForm(QWidget *owner, int selectionVariable, const std::vector<bool> &chosen)
{
    TEntryFormServices services(ColumnCodeSwitch());
    TDialogVerificationDifferences differences(nullptr, services);
    TVerificationSession session(TVerificationPolicy::PageForm(), services, differences);
    // The page form opens the session on the chosen variables and on the selection variable that
    // the locate panel uses.
    if (!session.Open(chosen, selectionVariable))
        return;
    {
        TVerificationFormSession formSession(session, services);
        TFormRegDatNuevo form(owner, formSession, 1);
        form.setObjectName(QStringLiteral("FormValDatNuevo2"));
        differences.SetOwner(&form);
        AddLocatePanel(form, session);
        form.exec();
    }
    session.Close(false);
    services.RebuildGrid();
}

TVerificationForms VerificationFormsOnScreen()
{
    TVerificationForms forms;
    // Each callable only forwards to its show function, so callers receive the two forms as values
    // they can hold and call.
    forms.ShowGridForm = [](QWidget *owner) { ShowGridVerificationForm(owner); };
    forms.ShowPageForm = [](QWidget *owner, int selectionVariable, const std::vector<bool> &chosen) {
        ShowPageVerificationForm(owner, selectionVariable, chosen);
    };
    return forms;
}
