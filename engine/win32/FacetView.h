// The application window. The view base is what the platform core is handed: an opaque pointer to the
// platform's window data. The Win32 view registers the window class "FACETAPPLICATION", whose
// procedure feeds the Win32 core, and opens and shows the window; the application creates it before the
// core.
#pragma once

#include "WinApi.h"

namespace Facet {

class FacetViewBase {
public:
    FacetViewBase() : platformWindow(nullptr) {}
    virtual ~FacetViewBase() {}

    // The Win32 view points it at its window handle.
    void* platformWindow;
};

class FacetView : public FacetViewBase {
public:
    // Opens a 640 by 480 window at (0, 0) with a system menu only and shows it with the show command.
    // Failures are not checked here: the core then finds a null handle and logs its own failures.
    FacetView(HINSTANCE hInstance, int nCmdShow, LPCWSTR windowTitle);
    virtual ~FacetView();

    HWND hWnd;
};

} // namespace Facet
