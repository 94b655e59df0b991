// TFormSelIdioma, the language choice, and its service.

#include "app/FRSelIdioma.h"

#include "app/Languages.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

TFormSelIdioma::TFormSelIdioma(const QStringList &entries, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_label1(new QLabel(QStringLiteral("Seleccione el idioma a cargar:"), this)),
      m_cbIdiomas(new QComboBox(this)),
      m_btnAceptar(new QPushButton(QStringLiteral("&Aceptar"), this))
{
    setWindowTitle(QStringLiteral("Seleccion de idioma"));
    m_label1->setTextFormat(Qt::PlainText);
    m_cbIdiomas->setEditable(false);
    m_btnAceptar->setDefault(true);
    m_btnAceptar->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    m_label1->setGeometry(8, 8, 200, 16);
    m_cbIdiomas->setGeometry(8, 28, 200, 22);
    m_btnAceptar->setGeometry(228, 24, 82, 28);
    setFixedSize(318, 58);
    connect(m_btnAceptar, &QPushButton::clicked, this, &TFormSelIdioma::btnAceptarClick);
    // Runs before the list is filled, so at that point the tree holds only the fixed captions and
    // title.
    TranslateWidgetTree(this);
    // The questionnaire's own names of its languages.
    m_cbIdiomas->addItems(entries);
    // Starts with no entry chosen, so the button does nothing until the user picks a language.
    m_cbIdiomas->setCurrentIndex(-1);
}

int TFormSelIdioma::ChosenIndex() const
{
    return m_cbIdiomas->currentIndex();
}

void TFormSelIdioma::btnAceptarClick()
{
    // With no entry chosen the click is ignored and the dialog stays open.
    if (m_cbIdiomas->currentIndex() >= 0)
        accept();
}

int QtLanguageChoiceService::ChooseLanguage(const QStringList &entries)
{
    // The dialog lives on the stack for this call only; its parent is whatever window is active,
    // possibly none.
    TFormSelIdioma dialog(entries, QApplication::activeWindow());
    // Any close other than an accepted choice, such as the title bar or Escape, yields -1.
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return dialog.ChosenIndex();
}
