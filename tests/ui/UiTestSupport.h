#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QTimer>

#include "framework/MessageBox.h"
#include "framework/ScopedService.h"
#include "framework/qt/Dialog.h"
#include "framework/qt/FileDialog.h"
#include "framework/qt/Shell.h"
#include "platform/ByteString.h"
#include "tests/support/RecordingMessageBox.h"

// Answers the window's file dialogs from a queue and records what each asked
// for. Installed for its lifetime.
class ScriptedFileDialog final : public ziqiao::FileDialogService {
public:
    // The next dialog returns `path`, or is cancelled for nullopt.
    void Answer(std::optional<ByteString> path) { m_answers.push_back(std::move(path)); }

    std::optional<ByteString> Run(const ziqiao::FileDialogRequest& request) override {
        requests.push_back(request);
        if (m_answers.empty()) {
            ADD_FAILURE() << "a file dialog was opened that the test did not expect";
            return std::nullopt;
        }
        std::optional<ByteString> answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    std::vector<ziqiao::FileDialogRequest> requests;

private:
    std::deque<std::optional<ByteString>> m_answers;
    ziqiao::ScopedService<&ziqiao::SetFileDialogService> m_installed{this};
};

// Records what the window asks the desktop to open.
class RecordingShell final : public ziqiao::ShellService {
public:
    explicit RecordingShell(bool result = true) : m_result(result) {}

    bool Open(const ByteString& path) override {
        opened.push_back(path);
        return m_result;
    }

    std::vector<ByteString> opened;

private:
    bool m_result;
    ziqiao::ScopedService<&ziqiao::SetShellService> m_installed{this};
};

// The result DoModal gives when a test body left the dialog open.
inline constexpr int kLeftOpen = 99;

// Runs `dialog` modally, calls `body` from inside its modal loop once the
// window is active, and returns what DoModal returned. A dialog the body
// left open is ended with kLeftOpen.
int RunModal(CDialog& dialog, const std::function<void()>& body);

// Waits for `condition`, letting events run; false if it never came true.
bool WaitFor(const std::function<bool()>& condition);

// Watches for modal dialogs with the object name `name` while it lives,
// and handles each with `answer` once it is the active modal window; the
// answer must end that dialog before it returns. `seen` counts them.
class ModalAnswerer {
public:
    ModalAnswerer(QString name, std::function<void(QDialog&)> answer);
    ~ModalAnswerer();
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;

    int seen = 0;

private:
    QString m_name;
    std::function<void(QDialog&)> m_answer;
    QTimer m_timer;
    bool m_busy = false;
};

// The control of `dialog` with the object name `name`, as a T: a child of
// the dialog, or of one of its group boxes (never of a box it owns).
template <class T>
T* Control(const QWidget& dialog, const char* name) {
    const QString objectName = QString::fromUtf8(name);
    if (T* found = dialog.findChild<T*>(objectName, Qt::FindDirectChildrenOnly)) return found;
    for (const QGroupBox* frame : dialog.findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        if (T* found = frame->findChild<T*>(objectName, Qt::FindDirectChildrenOnly)) return found;
    return nullptr;
}

// Where `w` stands in its dialog, whichever of its controls holds it.
inline QRect RectInDialog(const QWidget& w) {
    return QRect(w.mapTo(w.window(), QPoint(0, 0)), w.size());
}

inline QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The texts of the boxes `boxes` recorded, in order.
inline std::vector<ByteString> TextsOf(const ziqiao::RecordingMessageBox& boxes) {
    std::vector<ByteString> texts;
    for (const auto& box : boxes.shown) texts.push_back(box.text);
    return texts;
}
