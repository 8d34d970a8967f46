#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "framework/WinNames.h"
#include "platform/win32/Utf16.h"

// Drives modal windows from inside the test's own thread: a thread timer,
// whose messages every modal loop (dialog, message box, file dialog)
// dispatches, runs one step at a time. A step returns false to be asked
// again at the next tick (a window not up yet); it acts by posting messages,
// so that no step waits inside another's modal loop.
class DialogDriver {
public:
    using Step = std::function<bool()>;

    DialogDriver& Then(Step step) {
        m_steps.push_back(std::move(step));
        return *this;
    }

    // Runs `body`, which starts a modal loop, while the steps run. Steps
    // that are not done in time fail the test, and every window of ours is
    // closed so the body returns.
    void Run(const std::function<void()>& body, DWORD timeoutMs = 15000) {
        s_current = this;
        m_deadline = GetTickCount64() + timeoutMs;
        const UINT_PTR timer = SetTimer(nullptr, 0, 10, &DialogDriver::Tick);
        body();
        KillTimer(nullptr, timer);
        s_current = nullptr;
        EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " steps left undone";
    }

    // Waits for a window of the thread to be active that is not `not`,
    // with the caption `caption` when one is given.
    static HWND ActiveOther(HWND notThis, const wchar_t* caption = nullptr) {
        const HWND active = GetActiveWindow();
        if (active == nullptr || active == notThis) return nullptr;
        if (caption != nullptr && Text(active) != caption) return nullptr;
        return active;
    }

    static std::wstring Text(HWND window) {
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
        return text;
    }

    static std::string ClassName(HWND window) {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        return ziqiao::Utf8(name);
    }

    // A key as the user presses it, to the window with the focus.
    static void Key(UINT vk) {
        const HWND focus = GetFocus();
        PostMessageW(focus, WM_KEYDOWN, vk, 1);
        PostMessageW(focus, WM_KEYUP, vk, 0xC0000001);
    }

    // The shift key held down, or let go, in the thread's key state.
    static void Shift(bool down) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_SHIFT] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }

    static void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        DialogDriver* self = s_current;
        if (self == nullptr || self->m_inStep) return;
        self->m_inStep = true;
        if (GetTickCount64() > self->m_deadline) {
            if (!self->m_timedOut) ADD_FAILURE() << "a step was not done in time";
            self->m_timedOut = true;
            self->m_steps.clear();
            // Whatever of this thread is up is closed: message boxes and
            // dialogs take IDCANCEL.
            EnumThreadWindows(
                GetCurrentThreadId(),
                [](HWND window, LPARAM) {
                    if (IsWindowVisible(window)) PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
                    return TRUE;
                },
                0);
        } else if (!self->m_steps.empty() && self->m_steps.front()()) {
            self->m_steps.pop_front();
        }
        self->m_inStep = false;
    }

    static inline DialogDriver* s_current = nullptr;
    std::deque<Step> m_steps;
    ULONGLONG m_deadline = 0;
    bool m_inStep = false;
    bool m_timedOut = false;
};
