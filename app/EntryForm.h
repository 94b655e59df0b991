#pragma once

// The base of the two record forms (grid and page style) and the editor laid over the field
// being typed; both only forward to the entry or verification session they run.

#include "app/entry/FormSession.h"

#include <QDialog>
#include <QLineEdit>

#include <optional>

class QLabel;
class QToolButton;
class QPushButton;
class QFrame;
class TEntryFormBase;

// The editor laid over the field being typed. Keys and typed characters go to the entry engine
// first; what it leaves is typed as usual. The length limit holds for typing only: texts the
// program puts in may be longer.
class TEntryEditorEdit : public QLineEdit
{
    Q_OBJECT
public:
    TEntryEditorEdit(TEntryFormBase &form, QWidget *parent);

    // Inserts text as typed, held to the field's typing length (what does not fit is left out).
    void InsertHeldToLength(const QString &text);

protected:
    // Every key, edit and drop is handled by the row current when it arrives: what the session
    // still had to do for a row just made current is done first.
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Pasting with the middle button is typing: held to the length.
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Text composed by an input method or dropped: characters the study file cannot hold are
    // refused, as typed and pasted ones are.
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Of a text that arrived other than by a key (pasted by a key, the context menu or the middle
    // button, dropped, composed), what does not fit the typing length is left out, as it is of
    // typing.
    void HoldToLength();

    TEntryFormBase &m_form;
    bool m_inKey = false;
    bool m_editedByKey = false;
};

// What the two record forms share: the row of record buttons, the record number, the keypad
// column indicator, "&Aceptar" and "&Cancelar", the editor's keys, and keeping the widgets in
// step with the session the form runs (record entry or verification). The session is the
// caller's; the form only forwards to it and draws what it holds.
class TEntryFormBase : public QDialog
{
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("Registrar/Modificar datos");

    TFormSession &Session() { return m_session; }
    const TFormSession &Session() const { return m_session; }

    // The record buttons; "Calcular tamaños de grabación" only on the page form.
    QToolButton *btnPriReg = nullptr;
    QToolButton *btnRegAnt = nullptr;
    QToolButton *btnRegSig = nullptr;
    QToolButton *btnUltReg = nullptr;
    QToolButton *btnNueReg = nullptr;
    QToolButton *btnBorReg = nullptr;
    QToolButton *btnProVar = nullptr;
    QToolButton *btnIrReg = nullptr;
    QToolButton *btnIrSig = nullptr;
    QToolButton *btnIrAnt = nullptr;
    QToolButton *btnCalTamGra = nullptr;
    QToolButton *btnGuardar = nullptr;
    QToolButton *btnAyuda = nullptr;
    QLabel *panelNumReg = nullptr;
    QLabel *etiCol = nullptr;
    QPushButton *btnAceptar = nullptr;
    QPushButton *btnCancelar = nullptr;
    TEntryEditorEdit *memoDatos = nullptr;

    // Brings every widget in step with the session.
    void Sync();

    // Sizes and places the form over the main window, as the record windows are.
    void PlaceOverMainWindow();
    // Adds a panel of the caller's between the form's content and its buttons.
    void InsertPanelAboveButtons(QWidget *panel);

signals:
    // The widgets were brought in step with the session.
    void Synced();

public slots:
    void done(int result) override;
    // Escape, "&Cancelar" and the close box: closes unless the session keeps the form open.
    void reject() override;

protected:
    // withSizeButton: the form has "Calcular tamaños de grabación".
    TEntryFormBase(QWidget *owner, TFormSession &session, bool withSizeButton);

    // True while the form itself changes its widgets: their signals are not the user's.
    bool Syncing() const { return m_syncing; }
    // The button panel, for the subclass's layout.
    QFrame *ButtonPanel() const { return m_buttonPanel; }
    // Rows or fields redrawn from the session's rows; the editor placed over the current one.
    virtual void SyncRows() = 0;
    virtual void PlaceEditor() = 0;
    // The editor the current row is typed in.
    virtual TEntryEditorEdit *CurrentEditor() const { return memoDatos; }
    // Runs an operation of the session, then brings the widgets in step.
    template <typename Operation>
    void Run(Operation operation)
    {
        operation();
        Sync();
    }

    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TEntryEditorEdit;
    // Runs what the session still has to do for a row just made current and brings the widgets
    // in step; gives the editor the current row is typed in.
    TEntryEditorEdit *CatchUpWithSession();
    // The help button as wide as its caption, the record number whole (for the largest record
    // number of the study), the keypad column beside it, then "&Aceptar" and "&Cancelar" at the
    // right edge, clear of them.
    void PlaceRecordNumber();
    bool EditorKey(TEntryEditorEdit &editor, QKeyEvent *event);
    void EditorTyped(TEntryEditorEdit &editor);
    void SyncEditor();
    void Accept();

    TFormSession &m_session;
    QFrame *m_buttonPanel = nullptr;
    std::optional<TEntryEditor> m_shownEditor;
    bool m_syncing = false;
};
