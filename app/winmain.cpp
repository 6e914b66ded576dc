#include "winmain.h"

#include "FacetTemplateApp.h"
#include "win32/FacetView.h"

namespace {

// The view and the application live until the process ends; nothing is deleted.
Facet::FacetView* view = nullptr;
FacetTemplateApp* application = nullptr;

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow) {
    view = new Facet::FacetView(hInstance, nCmdShow, u"Brindlewick");
    application = new FacetTemplateApp(view);
    WPARAM lastWParam = 0;
    do {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            lastWParam = msg.wParam;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    } while (application->Update());
    return static_cast<int>(lastWParam);
}
