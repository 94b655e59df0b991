#pragma once

// TFormSelVarsVal ("seleccionar variables a validar", choose variables to verify): what page-style
// verification keys and which variable locates the records.

#include <QDialog>

#include <functional>
#include <vector>

class QComboBox;
class QPushButton;
class QToolButton;
class TImageListBox;

// The choice of the variables to verify in page style and of the variable that locates the
// records. Choosing a variable also chooses the variables its rules and expressions read, so
// that they can be evaluated on verified values. While the dialog exists its choice is the
// verification choice the entry rows read.
class TFormSelVarsVal : public QDialog
{
    Q_OBJECT

public:
    explicit TFormSelVarsVal(QWidget *owner = nullptr);
    ~TFormSelVarsVal() override;

    // Runs the page-style verification with the chosen selection variable (installed by the
    // launcher); then the main window is refreshed.
    std::function<void(int selectionVariable)> OpenVerification;
    std::function<void()> RefreshMainWindow;

    const std::vector<bool> &ChosenFlags() const { return m_chosen; }
    const std::vector<bool> &LinkedFlags() const { return m_linked; }

    void AddSelected();
    void RemoveSelected();
    void SelectAllVariables();
    void UpdateLinkedFlags();
    bool ValidateChoice();
    void Accept();

    TImageListBox *ListBoxVar = nullptr;
    TImageListBox *lbSel = nullptr;
    TImageListBox *lbVinculades = nullptr;
    QComboBox *cmbVarSel = nullptr;
    QToolButton *botoAfegir = nullptr;
    QToolButton *botoLlevar = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *btnAceptar = nullptr;
    QPushButton *btnCancelar = nullptr;

    static constexpr int HelpContext = 1028;

private:
    // An item's text: the name, with "*" when the variable reads other variables.
    QString ItemText(int variable, bool markLinked) const;
    void AddItem(TImageListBox &box, int variable, bool markLinked);
    // The variable an item stands for, -1 when none.
    int ItemVariable(const TImageListBox &box, int item) const;
    // The variables a variable reads (none outside the study).
    const std::vector<int> &ReferencedVariables(int variable) const;
    bool IsLinkedTo(int variable, int other) const;
    void RebuildChosenList();
    void RebuildVariableList();
    void RebuildLinkedList();

    // What each variable reads, entry v for variable v.
    std::vector<std::vector<int>> m_references;
    std::vector<bool> m_chosen;
    std::vector<bool> m_linked;
};
