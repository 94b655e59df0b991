#pragma once

// TFormSelIdioma ("seleccionar idioma", choose language): the language of a multilingual
// questionnaire, and the service that shows it.

#include "platform/LanguageChoice.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

// The language choice of a multilingual questionnaire: a drop-down list of the languages and an
// "&Aceptar" button that closes the dialog only once an entry is chosen. Closing it through the
// title bar leaves no entry chosen.
class TFormSelIdioma final : public QDialog
{
    Q_OBJECT
public:
    explicit TFormSelIdioma(const QStringList &entries, QWidget *parent = nullptr);

    // The position of the chosen entry, -1 when none.
    int ChosenIndex() const;
    QComboBox *cbIdiomas() const { return m_cbIdiomas; }
    QPushButton *btnAceptar() const { return m_btnAceptar; }
    QLabel *Label1() const { return m_label1; }

private:
    void btnAceptarClick();

    QLabel *m_label1;
    QComboBox *m_cbIdiomas;
    QPushButton *m_btnAceptar;
};

// Shows the dialog modally, centred on the active window.
class QtLanguageChoiceService final : public vexaldrin::LanguageChoiceService
{
public:
    int ChooseLanguage(const QStringList &entries) override;
};
