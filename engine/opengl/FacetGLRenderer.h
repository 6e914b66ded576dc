// First form only, completed by the rendering code: the size, frame, clear and extension steps that the
// platform core and the core services call. The OpenGL back end of the renderer; the Win32 core creates
// it before the GL context exists and hands it to the core services.
#pragma once

#include "FacetColor.h"
#include "FacetRenderer.h"

namespace Facet {

class OpenGLRenderer : public Renderer {
public:
    OpenGLRenderer();
    virtual ~OpenGLRenderer();

    // Records the window size and rebuilds viewport, scissor box, clear colour, perspective projection
    // and the default drawing state. Size messages call it before a context exists too: its GL calls do
    // nothing then, and the next call with a current context repeats them.
    virtual void Resize(int xRes, int yRes);
    // Clears colour and depth and resets the model-view matrix.
    virtual void BeginRender();
    virtual void EndRender();
    void setPerspectiveMode() override;
    void clearScreen() override;
    // Stores (r, g, b, 1) and clears to (r, g, b, 0).
    virtual void setClearColor(double r, double g, double b);
    // Fetches the entry points the back end calls beyond OpenGL 1.1; the context must be current.
    virtual void initOSSpecific();

    int getXRes() const { return xRes; }
    int getYRes() const { return yRes; }
    double getViewportWidth() const { return viewportWidth; }
    double getViewportHeight() const { return viewportHeight; }

    Color clearColor;
    double fov;
    double nearPlane;
    double farPlane;

protected:
    int xRes;
    int yRes;
    double viewportWidth;
    double viewportHeight;
};

} // namespace Facet
