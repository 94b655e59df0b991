#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include <array>

class QFontMetrics;
class QPlainTextEdit;
class QTableView;

// The rows of the variable table over the current study: one per variable (name, kind, extra
// text), or one empty row for a study without variables. Texts are made on demand.
class TVariableTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Starts again from the study's variables.
    void Reset();
};

// The permanent window "Tabla de variables": the study's description over the list of its
// variables.
class TformInfEst final : public QWidget
{
    Q_OBJECT

public:
    explicit TformInfEst(QWidget *parent = nullptr);

    // Shows the study as it is now; called after every change of the study.
    void RefreshTable();

    QPlainTextEdit *DescriptionMemo() const { return m_description; }
    QTableView *VariableGrid() const { return m_grid; }

    // The widths of the name, kind and extra-text columns after the study's texts, measured
    // with `metrics`: each column only grows.
    static std::array<int, 3> GrownColumnWidths(const std::array<int, 3> &current,
                                                const QFontMetrics &metrics);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AdjustColumnWidths();

    QPlainTextEdit *m_description;
    QTableView *m_grid;
    TVariableTableModel *m_model;
};
