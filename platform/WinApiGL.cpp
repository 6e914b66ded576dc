// Stands in for GDI's pixel formats and WGL: device contexts of windows, a fixed list of pixel formats,
// GL contexts made by SDL (compatibility profile) and the swap-interval and pixel-format extensions.
// No layers, no context sharing, no printing or memory device contexts.

#include "WinApiInternal.h"

#include <iterator>
#include <map>

namespace platform {

namespace {

// Samples per pixel of formats 1 to 5.
constexpr int kFormatSamples[] = {0, 2, 4, 8, 16};
// Maps the engine's pixel-format and WGL calls onto SDL windows and GL contexts. A device context
// is the window handle itself. A pixel format is a 1-based index into kFormatSamples, running from
// 1 to kFormatCount (5). SetPixelFormat records the format on the window; wglCreateContext then
// sets SDL's attributes from it and stores the new context under an id handed out as the HGLRC.
// Extensions are reached through wglGetProcAddress, which needs a current context, so
// wglChoosePixelFormatARB is usable only once some context exists.
constexpr int kFormatCount = static_cast<int>(std::size(kFormatSamples));

// Ids come from nextId, which only grows, so an id is never reused; since none is 0, a null HGLRC
// never names a context.
struct GLContexts {
    std::map<uintptr_t, SDL_GLContext> contexts;
    uintptr_t nextId = 0x100;
};

GLContexts& glContexts() {
    static GLContexts instance;
    return instance;
}

// Null for a handle never handed out or already deleted, which makes wglMakeCurrent and
// wglDeleteContext fail on it.
SDL_GLContext findContext(HGLRC context) {
    auto& contexts = glContexts().contexts;
    auto found = contexts.find(reinterpret_cast<uintptr_t>(context));
    return found == contexts.end() ? nullptr : found->second;
}

BOOL WINAPI swapIntervalEXT(int interval) {
    // Drivers may refuse a swap interval; the caller carries on either way.
    return SDL_GL_SetSwapInterval(interval) == 0 ? TRUE : FALSE;
}

int WINAPI getSwapIntervalEXT() {
    return SDL_GL_GetSwapInterval();
}

// Only the two sample attributes select formats; other integer attributes and the whole float list
// are ignored. Success with a count of 0 means no format has enough samples (asking for 32, for
// example).
BOOL WINAPI choosePixelFormatARB(HDC hdc, const int* intAttributes, const FLOAT*, UINT maxFormats,
                                 int* formats, UINT* formatCount) {
    if (!findWindowForDC(hdc) || !formats || !formatCount) return FALSE;
    int sampleBuffers = 0;
    int samples = 0;
    // Reads key-value pairs up to a zero key; a null list counts as empty, so wanted is 0 and
    // every format qualifies.
    for (const int* attribute = intAttributes; attribute && attribute[0] != 0; attribute += 2) {
        if (attribute[0] == WGL_SAMPLE_BUFFERS_ARB) sampleBuffers = attribute[1];
        if (attribute[0] == WGL_SAMPLES_ARB) samples = attribute[1];
    }
    int wanted = sampleBuffers > 0 ? samples : 0;
    *formatCount = 0;
    // Formats come out by increasing samples, cut at maxFormats: sample buffers 1 with samples 4
    // gives wanted 4 and formats 3, 4, 5, or just 3, 4 when maxFormats is 2.
    for (int index = 0; index < kFormatCount && *formatCount < maxFormats; ++index) {
        if (kFormatSamples[index] >= wanted) formats[(*formatCount)++] = index + 1;
    }
    return TRUE;
}

} // namespace

void setGLAttributesForPixelFormat(int format) {
    int samples = format >= 1 && format <= kFormatCount ? kFormatSamples[format - 1] : 0;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    // The engine draws with the fixed-function pipeline, which a core profile does not have.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
}

} // namespace platform

using platform::findWindowForDC;
using platform::Window;

HDC GetDC(HWND hWnd) {
    // The handle value doubles as the DC so findWindowForDC can map it back; an unknown window
    // gives null.
    return platform::findWindow(hWnd) ? reinterpret_cast<HDC>(hWnd) : nullptr;
}

int ReleaseDC(HWND hWnd, HDC hdc) {
    return platform::findWindow(hWnd) && reinterpret_cast<HWND>(hdc) == hWnd ? 1 : 0;
}

// Answers format 1, the one without multisampling, or 0; the descriptor's colour, depth and
// stencil sizes play no part, since every format gets the fixed sizes below.
int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* descriptor) {
    if (!findWindowForDC(hdc) || !descriptor || descriptor->nSize != sizeof(PIXELFORMATDESCRIPTOR) ||
        descriptor->nVersion != 1 || descriptor->iPixelType != PFD_TYPE_RGBA)
        return 0;
    DWORD required = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    return (descriptor->dwFlags & required) == required ? 1 : 0;
}

BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR*) {
    Window* window = findWindowForDC(hdc);
    if (!window || format < 1 || format > platform::kFormatCount) return FALSE;
    // A window never given a format has an SDL window made for format 1, so a first
    // SetPixelFormat(1) keeps it while a first SetPixelFormat(3) recreates it; on failure neither
    // format field changes.
    int created = window->sdlFormat == 0 ? 1 : window->sdlFormat;
    if (created != format && !platform::recreateSdlWindow(*window, format)) return FALSE;
    window->sdlFormat = format;
    window->pixelFormat = format;
    return TRUE;
}

BOOL SwapBuffers(HDC hdc) {
    Window* window = findWindowForDC(hdc);
    if (!window || SDL_GL_GetCurrentWindow() != window->sdl) return FALSE;
    SDL_GL_SwapWindow(window->sdl);
    return TRUE;
}

HGLRC WINAPI wglCreateContext(HDC hdc) {
    Window* window = findWindowForDC(hdc);
    // SetPixelFormat must come first; SDL reads the GL attributes when it creates the context, so
    // they are set just before.
    if (!window || window->pixelFormat == 0) return nullptr;
    platform::setGLAttributesForPixelFormat(window->pixelFormat);
    // SDL makes a new context current; a WGL context is not, so the previous one comes back.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(window->sdl);
    SDL_GL_MakeCurrent(previousWindow, previousContext);
    if (!context) {
        SDL_Log("Could not create a GL context: %s", SDL_GetError());
        return nullptr;
    }
    auto& contexts = platform::glContexts();
    uintptr_t id = contexts.nextId++;
    contexts.contexts[id] = context;
    return reinterpret_cast<HGLRC>(id);
}

BOOL WINAPI wglMakeCurrent(HDC hdc, HGLRC context) {
    // A null context releases the current one whatever the DC.
    if (!context) return SDL_GL_MakeCurrent(nullptr, nullptr) == 0 ? TRUE : FALSE;
    Window* window = findWindowForDC(hdc);
    SDL_GLContext sdlContext = platform::findContext(context);
    if (!window || !sdlContext) return FALSE;
    return SDL_GL_MakeCurrent(window->sdl, sdlContext) == 0 ? TRUE : FALSE;
}

BOOL WINAPI wglDeleteContext(HGLRC context) {
    SDL_GLContext sdlContext = platform::findContext(context);
    if (!sdlContext) return FALSE;
    SDL_GL_DeleteContext(sdlContext);
    platform::glContexts().contexts.erase(reinterpret_cast<uintptr_t>(context));
    return TRUE;
}

PROC WINAPI wglGetProcAddress(LPCSTR name) {
    if (!name || !SDL_GL_GetCurrentContext()) return nullptr;
    std::string wanted = name;
    if (wanted == "wglSwapIntervalEXT") return reinterpret_cast<PROC>(&platform::swapIntervalEXT);
    if (wanted == "wglGetSwapIntervalEXT") return reinterpret_cast<PROC>(&platform::getSwapIntervalEXT);
    if (wanted == "wglChoosePixelFormatARB") return reinterpret_cast<PROC>(&platform::choosePixelFormatARB);
    // Other wgl names are not asked of SDL, so unsupported extensions come back null; all
    // remaining names are GL functions looked up through SDL.
    if (wanted.compare(0, 3, "wgl") == 0) return nullptr;
    return reinterpret_cast<PROC>(SDL_GL_GetProcAddress(name));
}
