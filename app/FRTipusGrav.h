#pragma once

// TFormTipusGrav ("tipus de gravació", recording type): the "Opciones" dialog that picks the entry
// form a study is keyed in.

#include <QDialog>

class QButtonGroup;

// The dialog "Opciones": the study's recording type, which decides the entry form ("Básica",
// "Simple", "Especial" or "Rejilla", 0 to 3).
class TFormTipusGrav final : public QDialog
{
    Q_OBJECT

public:
    explicit TFormTipusGrav(int recordingType, QWidget *parent = nullptr);

    // The checked item, 0 to 3.
    int ItemIndex() const;

private:
    QButtonGroup *m_items;
};

// Shows "Opciones" for the current study and, after "&Aceptar", stores the chosen recording
// type in it. True when the user accepted.
bool ChooseRecordingType(QWidget *parent);
