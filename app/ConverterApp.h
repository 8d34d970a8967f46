#pragma once

#include <functional>
#include <memory>

#include "convert/ConversionTable.h"
#include "framework/WinApp.h"
#include "resources/LinkedTables.h"

// The application object: holds the two code tables for the life of the
// process and runs the main window.
class CConverterApp : public CWinApp {
public:
    using MainWindowFactory = std::function<std::unique_ptr<ziqiao::ModalWindow>()>;

    CConverterApp() = default;

    bool InitInstance() override;
    int ExitInstance() override;

    ConversionTable GetBig5ToGbTable() const { return m_pBig5ToGbTable; }
    ConversionTable GetGbToBig5Table() const { return m_pGbToBig5Table; }

    // Looks up GBTOBIG and then BIGTOGB in m_hInstance and keeps pointers to
    // their bytes in place; a table that cannot be obtained is reported and
    // stays null. The first steps of start-up.
    void LoadTables();

    // What start-up runs as its main window; without one, an empty stand-in.
    void SetMainWindowFactory(MainWindowFactory factory) {
        m_createMainWindow = std::move(factory);
    }

    HRSRC m_hTableInfo = nullptr;
    HGLOBAL m_hGbToBig5Data = nullptr;
    HGLOBAL m_hBig5ToGbData = nullptr;
    ConversionTable m_pGbToBig5Table = nullptr;
    ConversionTable m_pBig5ToGbTable = nullptr;
    ziqiao::ModalWindow* m_pMainWnd = nullptr;

private:
    MainWindowFactory m_createMainWindow;
};

// The current application as the converter's own, or null.
CConverterApp* GetConverterApp();
