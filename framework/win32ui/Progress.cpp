/*
 * Runs work on a second thread while the calling thread keeps its windows alive. RunInBackground
 * pumps messages until the worker ends, and a run that outlasts a delay gets a small box with a
 * percentage and a cancel button. The RunProgress object links the sides: the box's procedure asks
 * it to stop, and ShowDone reads its fraction.
 */
#include "framework/Progress.h"

#include <atomic>
#include <exception>
#include <string>
#include <thread>

#include "framework/win32ui/Dialog.h"
#include "platform/win32/Utf16.h"

namespace ziqiao {
namespace {

constexpr int kTextId = 100;

INT_PTR CALLBACK ProgressProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(box, DWLP_USER, lParam);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) != IDCANCEL) return FALSE;
            [[fallthrough]];
        case WM_CLOSE:
            // The pointer is null until WM_INITDIALOG has stored it. Closing only asks for a stop:
            // the box stays, its button greyed, until RunInBackground destroys it after the worker
            // ends.
            if (auto* progress =
                    reinterpret_cast<RunProgress*>(GetWindowLongPtrW(box, DWLP_USER))) {
                progress->Stop();
                EnableWindow(GetDlgItem(box, IDCANCEL), FALSE);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

HWND ShowProgressBox(HWND owner, const ProgressBoxTexts& texts, RunProgress& progress) {
    using enum ControlClass;
    const DialogTemplate tmpl{
        0,
        "progressBox",
        texts.caption.c_str(),
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_VISIBLE,
        0,
        0,
        0,
        180,
        46,
        "宋体",
        9,
        {
            {"progressText", kTextId, Static, SS_LEFT, texts.text.c_str(), 8, 8, 164, 10},
            {"IDCANCEL", IDCANCEL, Button, BS_DEFPUSHBUTTON | WS_TABSTOP, texts.cancel.c_str(), 65,
             26, 50, 14},
        },
    };
    const std::vector<WORD> bytes = BuildDialogTemplateEx(tmpl);
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                      reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner,
                                      &ProgressProc, reinterpret_cast<LPARAM>(&progress));
}

void ShowDone(HWND box, const ProgressBoxTexts& texts, const RunProgress& progress) {
    const int percent = static_cast<int>(progress.Fraction() * 100);
    const std::wstring text = Utf16(texts.text) + L" " + std::to_wstring(percent) + L"%";
    wchar_t shown[128] = {};
    GetDlgItemTextW(box, kTextId, shown, 128);
    // Once the box is up this runs on every pass of the wait, so the control is set only when its
    // text changes. The percentage is cut, not rounded: 0.425 shows 42%.
    if (text != shown) SetDlgItemTextW(box, kTextId, text.c_str());
}

}  // namespace

void RunInBackground(const std::function<void()>& work, RunProgress& progress,
                     const ProgressBoxTexts& texts) {
    std::exception_ptr failure;
    std::atomic<bool> ended{false};
    const DWORD windowThread = GetCurrentThreadId();
    // Taken before the box exists, since the box may become the active window once shown.
    const HWND owner = ActiveOwner();
    std::thread worker = StartRun(work, failure, ended, [windowThread] {
        PostThreadMessageW(windowThread, WM_NULL, 0, 0);  // wakes the wait below
    });
    const ULONGLONG start = GetTickCount64();
    HWND box = nullptr;
    bool quit = false;
    int quitCode = 0;
    while (!ended) {
        // The wait answers only to input that is new since the queue was last looked at, so the
        // inner loop empties the queue. The 50 ms limit keeps the percentage moving when no
        // message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Quitting is held back: the worker still uses this function's locals, so the loop
                // goes on until it ends.
                quit = true;
                quitCode = static_cast<int>(msg.wParam);
                progress.Stop();
                continue;
            }
            // Keys work in both windows as in their own dialog loops: Esc
            // in the main window asks it to close.
            if (box != nullptr && IsDialogMessageW(box, &msg)) continue;
            if (owner != nullptr && IsDialogMessageW(owner, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (box == nullptr && !ended && GetTickCount64() - start >= kProgressDelayMs)
            box = ShowProgressBox(owner, texts, progress);
        if (box != nullptr) ShowDone(box, texts, progress);
    }
    // Joined before failure is read and before the locals go; destroying a thread that is still
    // joinable would end the program.
    worker.join();
    if (box != nullptr) DestroyWindow(box);
    // The loop that was to see it sees it still.
    if (quit) PostQuitMessage(quitCode);
    // Last, because it leaves the function: the box must be gone and the quit posted again first.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace ziqiao
