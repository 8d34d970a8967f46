/*
 * Shows a message box request as a QMessageBox and translates the clicked button back to an ID.
 * The type bits choose the icon, the buttons and the modality. The buttons are added by hand with
 * fixed Chinese captions, so the answer is found by comparing pointers, not standard button codes.
 */
#include "framework/qt/QtMessageBox.h"

#include <QGuiApplication>
#include <QPushButton>

#include "framework/qt/Dialog.h"

namespace ziqiao {

QMessageBox::Icon MessageBoxIcon(unsigned type) {
    // The icon is one value within the mask, not separate flags, hence the switch.
    switch (type & MB_ICONMASK) {
        case MB_ICONSTOP:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

int SystemMessageBox::Show(const MessageBoxRequest& request) {
    QWidget* owner = ActiveOwner();
    QMessageBox box(
        MessageBoxIcon(request.type),
        QString::fromUtf8(request.caption.data(), static_cast<qsizetype>(request.caption.size())),
        QString::fromUtf8(request.text.data(), static_cast<qsizetype>(request.text.size())),
        QMessageBox::NoButton, owner);
    box.setObjectName(QStringLiteral("messageBox"));
    // Shown as it stands: a leading line feed leaves the first line empty.
    box.setTextFormat(Qt::PlainText);
    // The system's own buttons and answers: 是 and 否, or 确定 alone.
    const bool question = (request.type & MB_TYPEMASK) == MB_YESNO;
    // Stays null in a box with 确定 alone, where the answer does not depend on it.
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    if (question) {
        yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        yes->setObjectName(QStringLiteral("IDYES"));
        no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        no->setObjectName(QStringLiteral("IDNO"));
        box.setDefaultButton(yes);
        // Esc or closing the box counts as 否; in the other branch it counts as 确定.
        box.setEscapeButton(no);
    } else {
        QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        ok->setObjectName(QStringLiteral("IDOK"));
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
    }
    // Window modality blocks the owner's windows, so without an owner the box has to block the
    // whole application.
    box.setWindowModality((request.type & MB_SYSTEMMODAL) != 0 || owner == nullptr
                              ? Qt::ApplicationModal
                              : Qt::WindowModal);
    // A box shown in the middle of a run wants the ordinary pointer.
    const bool busy = QGuiApplication::overrideCursor() != nullptr;
    // Override cursors form a stack: the arrow is pushed over the busy cursor, and the restore
    // after exec() uncovers it.
    if (busy) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    if (busy) QGuiApplication::restoreOverrideCursor();
    if (!question) return IDOK;
    return box.clickedButton() == yes ? IDYES : IDNO;
}

}  // namespace ziqiao
