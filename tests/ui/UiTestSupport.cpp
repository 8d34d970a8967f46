/*
 * Lets tests act on dialogs whose DoModal blocks: the work is queued on timers first and then runs
 * inside the modal loop. Both helpers hold back until the dialog is the active window. Waits give
 * up after 5000 ms.
 */
#include "tests/ui/UiTestSupport.h"

#include <QTest>

int RunModal(CDialog& dialog, const std::function<void()>& body) {
    bool ran = false;
    QTimer::singleShot(0, &dialog, [&] {
        ran = true;
        EXPECT_TRUE(WaitFor([&] { return dialog.isActiveWindow(); }));
        body();
        if (dialog.isVisible()) dialog.EndDialog(kLeftOpen);
    });
    const int result = dialog.DoModal();
    EXPECT_TRUE(ran) << "the modal loop ended before the test body ran";
    return result;
}

bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }

ModalAnswerer::ModalAnswerer(QString name, std::function<void(QDialog&)> answer)
    : m_name(std::move(name)), m_answer(std::move(answer)) {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (m_busy || dialog == nullptr || dialog->objectName() != m_name ||
            !dialog->isActiveWindow())
            return;
        // Answering may run events, and this timer with them; the flag stops a second answer to
        // the same dialog.
        m_busy = true;
        ++seen;
        m_answer(*dialog);
        m_busy = false;
    });
    m_timer.start();
}

ModalAnswerer::~ModalAnswerer() { m_timer.stop(); }
