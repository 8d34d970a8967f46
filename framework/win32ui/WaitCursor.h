#pragma once

#include "framework/win32ui/Dialog.h"

// The busy cursor for as long as it lives. The dialogs ask for it again
// whenever the pointer moves over them (WM_SETCURSOR).
class CWaitCursor {
public:
    CWaitCursor() : m_previous(SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)))) {
        ziqiao::BeginWaitCursor();
    }
    ~CWaitCursor() {
        ziqiao::EndWaitCursor();
        SetCursor(m_previous);
    }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    HCURSOR m_previous;
};
