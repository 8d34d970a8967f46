/*
 * Shows a text in a modal, read-only window with one button, and returns when the user closes it.
 */
#include "framework/TextWindow.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/qt/Dialog.h"

namespace ziqiao {

void ShowTextWindow(const ByteString& caption, const ByteString& text) {
    QDialog window(ActiveOwner());
    window.setObjectName(QStringLiteral("textWindow"));
    window.setWindowTitle(
        QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    // The window owns its child widgets, so they go when it leaves scope.
    auto* edit = new QPlainTextEdit(&window);
    edit->setObjectName(QStringLiteral("text"));
    edit->setReadOnly(true);
    // Keyboard selection lets the user move through the text and copy it without a mouse.
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Long lines keep their shape and scroll sideways.
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    auto* buttons = new QDialogButtonBox(&window);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("IDOK"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    window.resize(480, 320);
    // The focus would otherwise depend on the tab order.
    edit->setFocus();
    window.exec();
}

}  // namespace ziqiao
