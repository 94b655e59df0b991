#pragma once

// TformAcercaDe, the "about" box: product, version and a way to the help.

#include <QDialog>

class QLabel;

// "Acerca de Zelvan Vexaldrin": the product, its version and a way to the help. Shown without
// being modal; it frees itself when closed.
class TformAcercaDe final : public QDialog
{
    Q_OBJECT

public:
    explicit TformAcercaDe(QWidget *parent = nullptr);

    QLabel *VersionLabel() const { return m_versionLabel; }
    // The program's file version is read once, the first time a box is shown; this forgets it.
    static void ForgetFileVersion();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_versionLabel;
};
