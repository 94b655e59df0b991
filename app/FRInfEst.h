#pragma once

// TformInfEst ("información del estudio", study information): the permanent variable table
// window and the table model it shows.

#include "model/study/StudyObserver.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <array>

class QFontMetricsF;
class QPlainTextEdit;
class QTableView;
class TEstudi;

// The rows of the variable table over a study: one per variable (name, kind, extra text), or
// one empty row for a study without variables. Texts are made on demand; the rows follow the
// study's change notices.
class TVariableTableModel final : public QAbstractTableModel, private TStudyObserver
{
    Q_OBJECT

public:
    explicit TVariableTableModel(TEstudi &study, QObject *parent = nullptr);
    ~TVariableTableModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Every row shows its variable's texts again (texts that send no notice, such as labels).
    void RefreshRows();

private:
    void VariablesAboutToBeInserted(int first, int last) override;
    void VariablesInserted(int first, int last) override;
    void VariablesAboutToBeRemoved(int first, int last) override;
    void VariablesRemoved(int first, int last) override;
    void VariableAboutToBeMoved(int from, int to) override;
    void VariableMoved(int from, int to) override;
    void VariableRenamed(int variable, const QString &oldName) override;
    void VariableReplaced(int variable) override;
    void StudyAboutToBeReset() override;
    void StudyReset() override;

    QString VariableText(int variable, int column) const;
    void RowChanged(int row);

    TEstudi &m_study;
    // The list change under way turns the empty row into a variable's row or back: only the
    // rows past the first come and go.
    bool m_changesEmptyRow = false;
    bool m_rowsChanging = false;
};

// The permanent window "Tabla de variables": the study's description over the list of its
// variables.
class TformInfEst final : public QWidget
{
    Q_OBJECT

public:
    // Shows the study given; it must outlive the window.
    explicit TformInfEst(TEstudi &study, QWidget *parent = nullptr);

    // Shows the study as it is now; called after every change of the study.
    void RefreshTable();

    QPlainTextEdit *DescriptionMemo() const { return m_description; }
    QTableView *VariableGrid() const { return m_grid; }

    // The widths of the name, kind and extra-text columns after the study's texts, measured
    // with `metrics` to the next whole pixel, each text with the cell's margins around it: each
    // column only grows.
    static std::array<int, 3> GrownColumnWidths(const TEstudi &study,
                                                const std::array<int, 3> &current,
                                                const QFontMetricsF &metrics, int cellMargins);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AdjustColumnWidths();

    TEstudi &m_study;
    QPlainTextEdit *m_description;
    QTableView *m_grid;
    TVariableTableModel *m_model;
};
