// TFormMemoInfo, the information memo form, and its sink.

#include "app/FRMemoInfo.h"

#include "app/Languages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The form stays above other windows. The memo neither wraps nor hides its scroll bars, so long
// lines scroll sideways instead of folding.
TFormMemoInfo::TFormMemoInfo(const QStringList &lines, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Información"));
    resize(430, 247);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("MemoInfo"));
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *accept = new QPushButton(QStringLiteral("&Aceptar"), this);
    accept->setObjectName(QStringLiteral("btnAceptar"));
    accept->setDefault(true);
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(accept);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_memo);
    layout->addLayout(buttons);
    // Translated before the lines go in, so only the form's own captions are translated.
    TranslateWidgetTree(this);
    // Lines come from studies and files: plain text, one memo line each.
    m_memo->setPlainText(lines.join(QLatin1Char('\n')));
}

void QtInformationMemoSink::ShowInformationMemo(const QStringList &lines)
{
    // Modal over the active window, or with no parent when no window is active; the call returns
    // once the user closes the form.
    TFormMemoInfo form(lines, QApplication::activeWindow());
    form.exec();
}
