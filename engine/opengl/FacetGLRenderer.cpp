#include "FacetGLRenderer.h"

#include <epoxy/gl.h>

#include <cmath>

#include "WinApi.h"

namespace Facet {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Stores the driver's entry point in the loader's pointer of the same name. A name the driver does not
// know keeps the loader's own resolver, which reports the missing function by name if it is ever called.
template <typename EntryPoint> void fetchEntryPoint(EntryPoint& loaderPointer, const char* name) {
    PROC found = wglGetProcAddress(name);
    if (found) loaderPointer = reinterpret_cast<EntryPoint>(found);
}

} // namespace

OpenGLRenderer::OpenGLRenderer()
    : clearColor(static_cast<double>(0.2f), static_cast<double>(0.2f), static_cast<double>(0.2f), 0.0),
      fov(45), nearPlane(static_cast<double>(0.1f)), farPlane(100), xRes(0), yRes(0), viewportWidth(0),
      viewportHeight(0) {}

OpenGLRenderer::~OpenGLRenderer() {}

void OpenGLRenderer::Resize(int xRes, int yRes) {
    this->xRes = xRes;
    this->yRes = yRes;
    viewportWidth = xRes;
    viewportHeight = yRes;
    glClearColor(static_cast<GLfloat>(clearColor.r), static_cast<GLfloat>(clearColor.g),
                 static_cast<GLfloat>(clearColor.b), static_cast<GLfloat>(clearColor.a));
    glClearDepth(1.0);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The frustum of a vertical field of view fov at the window's aspect.
    double top = nearPlane * std::tan(fov * kPi / 360.0);
    double right = yRes != 0 ? top * xRes / yRes : top;
    glFrustum(-right, right, -top, top, nearPlane, farPlane);
    glViewport(0, 0, xRes, yRes);
    glScissor(0, 0, xRes, yRes);
    glMatrixMode(GL_MODELVIEW);

    glLineWidth(1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
}

void OpenGLRenderer::BeginRender() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
}

void OpenGLRenderer::EndRender() {}

void OpenGLRenderer::setPerspectiveMode() {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void OpenGLRenderer::clearScreen() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void OpenGLRenderer::setClearColor(double r, double g, double b) {
    clearColor.setColor(r, g, b, 1.0);
    glClearColor(static_cast<GLfloat>(r), static_cast<GLfloat>(g), static_cast<GLfloat>(b), 0.0f);
}

void OpenGLRenderer::initOSSpecific() {
    fetchEntryPoint(epoxy_glActiveTexture, "glActiveTexture");
    fetchEntryPoint(epoxy_glMultiTexCoord2f, "glMultiTexCoord2f");
    fetchEntryPoint(epoxy_glMultiTexCoord3f, "glMultiTexCoord3f");
    fetchEntryPoint(epoxy_glBindBufferARB, "glBindBufferARB");
    fetchEntryPoint(epoxy_glDeleteBuffersARB, "glDeleteBuffersARB");
    fetchEntryPoint(epoxy_glGenBuffersARB, "glGenBuffersARB");
    fetchEntryPoint(epoxy_glIsBufferARB, "glIsBufferARB");
    fetchEntryPoint(epoxy_glBufferDataARB, "glBufferDataARB");
    fetchEntryPoint(epoxy_glBufferSubDataARB, "glBufferSubDataARB");
    fetchEntryPoint(epoxy_glGetBufferSubDataARB, "glGetBufferSubDataARB");
    fetchEntryPoint(epoxy_glMapBufferARB, "glMapBufferARB");
    fetchEntryPoint(epoxy_glUnmapBufferARB, "glUnmapBufferARB");
    fetchEntryPoint(epoxy_glGetBufferParameterivARB, "glGetBufferParameterivARB");
    fetchEntryPoint(epoxy_glGetBufferPointervARB, "glGetBufferPointervARB");
    fetchEntryPoint(epoxy_glVertexAttribPointer, "glVertexAttribPointer");
    fetchEntryPoint(epoxy_glEnableVertexAttribArrayARB, "glEnableVertexAttribArrayARB");
    fetchEntryPoint(epoxy_glBindAttribLocation, "glBindAttribLocation");
    fetchEntryPoint(epoxy_glIsRenderbufferEXT, "glIsRenderbufferEXT");
    fetchEntryPoint(epoxy_glBindRenderbufferEXT, "glBindRenderbufferEXT");
    fetchEntryPoint(epoxy_glDeleteRenderbuffersEXT, "glDeleteRenderbuffersEXT");
    fetchEntryPoint(epoxy_glGenRenderbuffersEXT, "glGenRenderbuffersEXT");
    fetchEntryPoint(epoxy_glRenderbufferStorageEXT, "glRenderbufferStorageEXT");
    fetchEntryPoint(epoxy_glGetRenderbufferParameterivEXT, "glGetRenderbufferParameterivEXT");
    fetchEntryPoint(epoxy_glIsFramebufferEXT, "glIsFramebufferEXT");
    fetchEntryPoint(epoxy_glBindFramebufferEXT, "glBindFramebufferEXT");
    fetchEntryPoint(epoxy_glDeleteFramebuffersEXT, "glDeleteFramebuffersEXT");
    fetchEntryPoint(epoxy_glGenFramebuffersEXT, "glGenFramebuffersEXT");
    fetchEntryPoint(epoxy_glCheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT");
    fetchEntryPoint(epoxy_glFramebufferTexture1DEXT, "glFramebufferTexture1DEXT");
    fetchEntryPoint(epoxy_glFramebufferTexture2DEXT, "glFramebufferTexture2DEXT");
    fetchEntryPoint(epoxy_glFramebufferTexture3DEXT, "glFramebufferTexture3DEXT");
    fetchEntryPoint(epoxy_glFramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT");
    fetchEntryPoint(epoxy_glGetFramebufferAttachmentParameterivEXT,
                    "glGetFramebufferAttachmentParameterivEXT");
    fetchEntryPoint(epoxy_glGenerateMipmapEXT, "glGenerateMipmapEXT");
}

} // namespace Facet
