#pragma once

// TformRegDat ("registro de datos", data record): the grid-style record entry form and the table
// model of its rows.

#include "app/EntryForm.h"

#include <QAbstractTableModel>

class QComboBox;
class QCompleter;
class QTableView;
class QGroupBox;

// The rows of a session as a table: the variable's name, the row text (code form) and either
// the names of the codes it selects or, in verification, the stored value. Separator rows
// ("Página" N) have no variable.
class TEntryRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TEntryRowsModel(const TFormSession &session, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The variable of a row, -1 for a separator row.
    int VariableOfRow(int row) const;
    const TFormSession &Session() const { return m_session; }
    // The rows were rewritten.
    void RowsChanged();

private:
    const TFormSession &m_session;
    int m_rowCount = 0;
};

// The grid-style record entry form: one grid row per variable, the value typed into an editor
// laid over the current row's value cell, a code-list button at its right end.
class TformRegDat : public TEntryFormBase
{
    Q_OBJECT
public:
    // entryMode: 1 for new records, 0 for correcting stored ones.
    TformRegDat(QWidget *owner, TFormSession &session, int entryMode);

    QGroupBox *panelDatos = nullptr;
    QTableView *gridDatos = nullptr;
    QToolButton *btnLisCod = nullptr;
    // The editor of text variables with codes: collects several values, one per Enter.
    QComboBox *Combodatos = nullptr;
    // The list the combo drops down when typed into.
    QCompleter *ComboList() const { return m_comboList; }
    TEntryRowsModel *Model() const { return m_model; }
    int EntryMode() const { return m_entryMode; }

protected:
    void SyncRows() override;
    void PlaceEditor() override;
    TEntryEditorEdit *CurrentEditor() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void GridScrolled();
    void CodeListClicked();

    TEntryRowsModel *m_model = nullptr;
    QWidget *m_editorPanel = nullptr;
    TEntryEditorEdit *m_comboEdit = nullptr;
    QCompleter *m_comboList = nullptr;
    int m_comboItemsRow = -1;
    int m_entryMode = 1;
};
