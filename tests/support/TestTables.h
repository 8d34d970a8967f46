#pragma once

#include "framework/MessageBox.h"
#include "framework/WinApp.h"
#include "resources/LinkedTables.h"
#include "tests/support/RecordingMessageBox.h"

// The program's own linked-in tables, found as start-up finds them, with
// every message box recorded instead of shown. A plain application base is
// current meanwhile: it captions the boxes and reports escaped failures.
struct TestTables {
    TestTables() { app.m_pszAppName = "ziqiao"; }
    ziqiao::RecordingMessageBox boxes;
    CWinApp app;
    ziqiao::ConversionTables tables = ziqiao::FindTables().tables;
};
