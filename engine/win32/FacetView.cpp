/*
 * Registers the window class whose procedure is FacetWndProc, then creates and shows the
 * application window and stores the address of its handle in the base as the platform window. The
 * core later reads the handle through that pointer, so this view must still exist when the core is
 * built.
 */
#include "FacetView.h"

#include "FacetWinCore.h"

namespace Facet {

namespace {

const WCHAR kWindowClass[] = u"FACETAPPLICATION";
// The program keeps its icon under a name, so asking by this number finds none and the system's shows.
constexpr WORD kApplicationIconId = 32512;

} // namespace

FacetView::FacetView(HINSTANCE hInstance, int nCmdShow, LPCWSTR windowTitle) {
    WNDCLASSEXW windowClass;
    windowClass.cbSize = sizeof(WNDCLASSEXW);
    // CS_OWNDC gives the window a private device context, whose attributes, such as the pixel
    // format the core sets, are kept between uses.
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = FacetWndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = hInstance;
    windowClass.hIcon = LoadIconW(hInstance, MAKEINTRESOURCEW(kApplicationIconId));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // With no background brush the default handling erases nothing, and every pixel comes from the
    // GL frame.
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kWindowClass;
    windowClass.hIconSm = LoadIconW(hInstance, MAKEINTRESOURCEW(kApplicationIconId));
    RegisterClassExW(&windowClass);

    hWnd = CreateWindowExW(WS_EX_APPWINDOW, kWindowClass, windowTitle, WS_SYSMENU, 0, 0, 640, 480, nullptr,
                           nullptr, hInstance, nullptr);
    platformWindow = &hWnd;
    ShowWindow(hWnd, nCmdShow);
    UpdateWindow(hWnd);
}

FacetView::~FacetView() {}

} // namespace Facet
