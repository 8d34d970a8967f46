/*
 * Runs work on a second thread while a local event loop keeps the caller's windows alive. Two
 * timers on the calling thread drive the box: one creates it after the delay, the other copies the
 * progress into it. The worker's end quits the loop, and the thread is joined before its failure
 * is looked at.
 */
#include "framework/Progress.h"

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include "framework/qt/Dialog.h"

namespace ziqiao {
namespace {

QString Text(const ByteString& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

constexpr int kSteps = 1000;

}  // namespace

void RunInBackground(const std::function<void()>& work, RunProgress& progress,
                     const ProgressBoxTexts& texts) {
    QEventLoop loop;
    std::exception_ptr failure;
    std::atomic<bool> ended{false};
    std::unique_ptr<QProgressDialog> box;
    QWidget* const owner = ActiveOwner();

    QTimer show;
    show.setSingleShot(true);
    QObject::connect(&show, &QTimer::timeout, &loop, [&] {
        // The run may end before the queued quit is handled; no box should flash up then.
        if (ended) return;
        box = std::make_unique<QProgressDialog>(Text(texts.text), Text(texts.cancel), 0, kSteps,
                                                owner);
        box->setObjectName(QStringLiteral("progressBox"));
        box->setWindowTitle(Text(texts.caption));
        // Not modal: the window under it must still take a close request.
        box->setWindowModality(Qt::NonModal);
        box->setAutoClose(false);
        // Otherwise the box would reset itself on reaching kSteps.
        box->setAutoReset(false);
        box->setMinimumDuration(0);
        box->setValue(static_cast<int>(progress.Fraction() * kSteps));
        QObject::connect(box.get(), &QProgressDialog::canceled, &loop,
                         [&progress] { progress.Stop(); });
        box->show();
    });
    QTimer update;
    QObject::connect(&update, &QTimer::timeout, &loop, [&] {
        if (box) box->setValue(static_cast<int>(progress.Fraction() * kSteps));
    });

    std::thread worker = StartRun(work, failure, ended, [&loop] {
        // Queued, so a quit posted before exec() starts is still delivered inside it.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    show.start(static_cast<int>(kProgressDelayMs));
    update.start(50);
    loop.exec();
    worker.join();
    box.reset();
    // Rethrown after the join and with the box gone.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace ziqiao
