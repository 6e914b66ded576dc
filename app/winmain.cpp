#include "winmain.h"

#include "FacetTemplateApp.h"
#include "win32/FacetView.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow) {
    Facet::FacetView* view = new Facet::FacetView(hInstance, nCmdShow, u"Brindlewick");
    FacetTemplateApp* app = new FacetTemplateApp(view);
    MSG msg{};
    do {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    } while (app->Update());
    return static_cast<int>(msg.wParam);
}
