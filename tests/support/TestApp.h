#pragma once

#include "app/ConverterApp.h"
#include "framework/MessageBox.h"
#include "resources/LinkedTables.h"
#include "tests/support/RecordingMessageBox.h"

// An application object holding the program's own linked-in tables, with
// every message box recorded instead of shown.
struct TestApp {
    TestApp() {
        app.m_pszAppName = "ziqiao";
        app.m_hInstance = ziqiao::ExecutableModule();
        app.LoadTables();
    }
    ziqiao::RecordingMessageBox boxes;  // first: start-up already reports through it
    CConverterApp app;
};
