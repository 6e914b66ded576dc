/*
 * Drives fixed-function OpenGL for the engine's drawing calls, and gathers small draws of pushed
 * arrays into one batch that a single glDrawArrays draws. Matrix calls go to GL and to a CPU copy
 * of the modelview stack together, so each collected vertex is transformed on the CPU when it is
 * taken, and the batch is later drawn with an identity modelview. Draw state set while deferring()
 * holds is recorded in `wanted` and sent to GL lazily, while `applied` tracks what GL is known to
 * hold. synchronize() draws the batch, sends the recorded state and then forgets both. Most
 * methods that issue GL calls of their own call it first; flushPendingDraws() does the drawing
 * half for the newest renderer.
 */
#include "FacetGLRenderer.h"

#include <epoxy/gl.h>

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FacetGLCubemap.h"
#include "FacetGLEntryPoints.h"
#include "FacetGLTexture.h"
#include "FacetGLVertexBuffer.h"
#include "FacetImage.h"
#include "FacetLogger.h"
#include "FacetMaterial.h"
#include "FacetMesh.h"
#include "FacetMeshArrays.h"
#include "FacetModule.h"
#include "FacetRenderDataArray.h"
#include "FacetShader.h"
#include "WinApi.h"

namespace Facet {

namespace {

// The generic vertex attribute the GLSL shaders bind to the tangent input.
constexpr GLuint kTangentAttribute = 6;

// Reads the matrix from the GL context itself rather than from the CPU copy kept in modelview.
Matrix4 currentMatrix(GLenum which) {
    double values[16];
    glGetDoublev(which, values);
    return Matrix4(values);
}

// The renderer whose collected draws flushPendingDraws() draws.
OpenGLRenderer* liveRenderer = nullptr;

// The screen clears take the stencil along although nothing uses it: clearing depth alone out of a
// packed depth-stencil buffer is a masked read-modify-write of every pixel, with it a plain fill.
constexpr GLbitfield kScreenClearMask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;

// Checks the framebuffer that is bound at the time. attachRenderTexture calls it after each
// attachment, so the colour line describes a framebuffer that has no depth attachment yet.
void logFramebufferStatus(const char* attachment) {
    if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT) {
        Logger::log("%s fbo generation successful\n", attachment);
    } else {
        Logger::log("%s fbo generation failed\n", attachment);
    }
}

} // namespace

// The near plane is the float 0.1 widened to double (0.100000001490116...), not the double 0.1.
OpenGLRenderer::OpenGLRenderer() : nearPlane(static_cast<double>(0.1f)), farPlane(100), verticesToDraw(0) {
    // Both saved projections start as identity: i % 5 == 0 picks indices 0, 5, 10 and 15, which
    // form the diagonal of a 4x4 matrix stored as 16 values.
    for (int i = 0; i < 16; i++) {
        savedPerspectiveProjection[i] = i % 5 == 0 ? 1 : 0;
        savedOrthoProjection[i] = i % 5 == 0 ? 1 : 0;
    }
    // The newest renderer is the one that flushPendingDraws() serves.
    liveRenderer = this;
}

OpenGLRenderer::~OpenGLRenderer() {
    // Only a renderer that is still the live one clears the pointer, so destroying an older
    // renderer leaves a newer one reachable.
    if (liveRenderer == this) liveRenderer = nullptr;
}

// With no live renderer this does nothing. Otherwise the batch is drawn and applied.known is
// cleared. applyWanted() then treats every field as unknown and sends each field that `wanted`
// records again, whatever GL was set to in between. `wanted` keeps what it has recorded.
void OpenGLRenderer::flushPendingDraws() {
    if (!liveRenderer) return;
    liveRenderer->flushBatch();
    liveRenderer->applied.known = 0;
}

// Starts with a single level set to identity; push() adds further levels.
OpenGLRenderer::ModelviewStack::ModelviewStack() : levels(1) {
    loadIdentity();
}

void OpenGLRenderer::ModelviewStack::loadIdentity() {
    // Only the top level changes; the levels below it keep their matrices.
    std::array<float, 16>& m = levels[depth];
    for (int i = 0; i < 16; i++) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

// The 16 values are taken in the order given and narrowed to float.
void OpenGLRenderer::ModelviewStack::load(const double* m) {
    for (int i = 0; i < 16; i++) levels[depth][i] = static_cast<float>(m[i]);
}

void OpenGLRenderer::ModelviewStack::multiply(const double* m) {
    float b[16];
    for (int i = 0; i < 16; i++) b[i] = static_cast<float>(m[i]);
    multiplyFloats(b);
}

// Matrices are column-major: the element in row i, column j sits at index 4 * j + i.
void OpenGLRenderer::ModelviewStack::multiplyFloats(const float* b) {
    // top = top * b, in the order of GL's own single-precision product.
    const std::array<float, 16> a = levels[depth];
    // a is a copy of the top level, because p writes into that same level while a is still being
    // read.
    float* p = levels[depth].data();
    for (int i = 0; i < 4; i++) {
        const float a0 = a[i], a1 = a[4 + i], a2 = a[8 + i], a3 = a[12 + i];
        for (int j = 0; j < 4; j++)
            p[4 * j + i] = a0 * b[4 * j] + a1 * b[4 * j + 1] + a2 * b[4 * j + 2] + a3 * b[4 * j + 3];
    }
}

// Equals multiplying the top level by a translation on the right. Only the fourth column changes,
// becoming column0 * x + column1 * y + column2 * z + column3. From identity, translate(2, 3, 0)
// sets m[12] = 2 and m[13] = 3.
void OpenGLRenderer::ModelviewStack::translate(float x, float y, float z) {
    float* m = levels[depth].data();
    for (int i = 0; i < 4; i++) m[12 + i] = m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i];
}

// Right-multiplies by diag(x, y, z, 1). The first three columns are scaled and the translation
// column is kept, so scale(2, 2, 1) after translate(2, 3, 0) leaves m[12] = 2.
void OpenGLRenderer::ModelviewStack::scale(float x, float y, float z) {
    float* m = levels[depth].data();
    for (int i = 0; i < 4; i++) {
        m[i] *= x;
        m[4 + i] *= y;
        m[8 + i] *= z;
    }
}

// Degrees are turned into radians in double, then narrowed to float before sin and cos. r is
// column-major with first column (c, s, 0, 0), so at 90 degrees the x axis maps onto y, up to the
// float rounding of c.
void OpenGLRenderer::ModelviewStack::rotateZ(float degrees) {
    const float s = std::sin(static_cast<float>(degrees * M_PI / 180.0));
    const float c = std::cos(static_cast<float>(degrees * M_PI / 180.0));
    const float r[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    multiplyFloats(r);
}

// maxDepth is GL's modelview stack limit. The copy refuses a push exactly where glPushMatrix would
// overflow and be ignored, so both stay at the same depth. With a limit of 32, depth runs from 0
// to 31 and a push at 31 is ignored.
void OpenGLRenderer::ModelviewStack::push(int maxDepth) {
    if (depth + 1 >= static_cast<size_t>(maxDepth)) return;
    // levels only grows. After a pop, the storage above the top stays in place and the next push
    // overwrites it.
    if (depth + 1 == levels.size()) levels.emplace_back();
    levels[depth + 1] = levels[depth];
    depth++;
}

void OpenGLRenderer::ModelviewStack::pop() {
    // A pop at depth 0 is ignored, just as glPopMatrix ignores a pop that would underflow.
    if (depth > 0) depth--;
}

// Compares one field. The texture id matters only when texturing is 2, which binds a 2D texture.
// Any field number past LINE_SMOOTH means the line width.
bool OpenGLRenderer::DrawState::same(const DrawState& o, int field) const {
    switch (field) {
    case TEXTURE:
        return texturing == o.texturing && (texturing != 2 || texture == o.texture);
    case CULL:
        return cull == o.cull;
    case DEPTH_TEST:
        return depthTest == o.depthTest;
    case DEPTH_WRITE:
        return depthWrite == o.depthWrite;
    case ALPHA_TEST:
        return alphaTest == o.alphaTest;
    case BLEND:
        return blend == o.blend;
    case LINE_SMOOTH:
        return lineSmooth == o.lineSmooth;
    default:
        return lineWidth == o.lineWidth;
    }
}

// Copies one field. The texture field carries its id along even when texturing is not 2.
void OpenGLRenderer::DrawState::copy(const DrawState& from, int field) {
    switch (field) {
    case TEXTURE:
        texturing = from.texturing;
        texture = from.texture;
        break;
    case CULL:
        cull = from.cull;
        break;
    case DEPTH_TEST:
        depthTest = from.depthTest;
        break;
    case DEPTH_WRITE:
        depthWrite = from.depthWrite;
        break;
    case ALPHA_TEST:
        alphaTest = from.alphaTest;
        break;
    case BLEND:
        blend = from.blend;
        break;
    case LINE_SMOOTH:
        lineSmooth = from.lineSmooth;
        break;
    default:
        lineWidth = from.lineWidth;
        break;
    }
    // known records which fields this state carries. same() does not look at it, so callers check
    // the bits first.
    known |= 1u << field;
}

// The batch is drawn first, under the state it was collected with, and only then is the recorded
// state sent.
void OpenGLRenderer::synchronize() {
    flushBatch();
    applyWanted();
    // Both masks are cleared because the caller goes on to call GL directly, and that may change
    // any of these fields. Whatever is recorded next is then sent without comparison.
    wanted.known = 0;
    applied.known = 0;
    // -1 makes the next batchable() ask GL for the current program again.
    programInUse = -1;
}

// Sends each field that `wanted` carries, unless `applied` already carries the same value. A field
// that is sent is first copied into `applied`, which then matches what GL holds.
void OpenGLRenderer::applyWanted() {
    for (int field = 0; field < DrawState::FIELDS; field++) {
        const unsigned int bit = 1u << field;
        if (!(wanted.known & bit)) continue;
        if ((applied.known & bit) && applied.same(wanted, field)) continue;
        applied.copy(wanted, field);
        applyField(field, applied);
    }
}

// While deferring, the field is only recorded. Otherwise it goes to GL at once, and `applied` is
// left as it is.
void OpenGLRenderer::setState(int field, const DrawState& state) {
    if (deferring())
        wanted.copy(state, field);
    else
        applyField(field, state);
}

// texturing 0 turns 2D texturing off on unit 0, and 2 binds the id on unit 0. 1 turns 2D texturing
// off on whichever unit is active.
void OpenGLRenderer::applyField(int field, const DrawState& state) {
    switch (field) {
    case DrawState::TEXTURE:
        if (state.texturing != 1) glActiveTexture(GL_TEXTURE0);
        if (state.texturing == 2) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, state.texture);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        break;
    case DrawState::CULL:
        state.cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        break;
    case DrawState::DEPTH_TEST:
        state.depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        break;
    case DrawState::DEPTH_WRITE:
        glDepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
        break;
    case DrawState::ALPHA_TEST:
        if (state.alphaTest) {
            // Fragments pass only when their alpha is above 0.01, so a fragment with alpha 0.005
            // is discarded.
            glAlphaFunc(GL_GREATER, 0.01f);
            glEnable(GL_ALPHA_TEST);
        } else {
            glDisable(GL_ALPHA_TEST);
        }
        break;
    case DrawState::BLEND:
        // Modes 1 to 4 pick their own functions, and any other mode gets the usual source-alpha
        // blend. Blending is switched on in every case.
        switch (state.blend) {
        case 1:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
        case 2:
            glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
            break;
        case 3:
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case 4:
            glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
            break;
        default:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            break;
        }
        glEnable(GL_BLEND);
        break;
    case DrawState::LINE_SMOOTH:
        state.lineSmooth ? glEnable(GL_LINE_SMOOTH) : glDisable(GL_LINE_SMOOTH);
        break;
    default:
        glLineWidth(state.lineWidth);
        break;
    }
}

// An empty batch draws nothing and leaves GL untouched.
void OpenGLRenderer::flushBatch() {
    if (batch.vertices == 0) return;
    // Positions were multiplied by the modelview when they were collected, so the draw runs with
    // identity. The matrix is loaded back from the CPU copy afterwards, which relies on GL's
    // modelview and the copy agreeing.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With no array buffer bound, the pointers below are read as addresses in main memory.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Each position has four components, keeping the w that the CPU transform produced.
    glVertexPointer(4, GL_FLOAT, 0, batch.positions.data());
    if (batch.textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, batch.texcoords.data());
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, batch.colors.data());
    const bool unblended = drawsItsOwnColour();
    if (unblended) glDisable(GL_BLEND);
    glDrawArrays(batch.primitive, 0, batch.vertices);
    if (unblended) glEnable(GL_BLEND);
    glDisableClientState(GL_VERTEX_ARRAY);
    // All three client arrays are turned off, including texture coordinates when this batch did
    // not use them.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glLoadMatrixf(modelview.top());
    // Drawing from a colour array leaves the current colour undefined.
    glColor4fv(vertexColor);
    // The arrays keep their contents and size; only the count is reset.
    batch.vertices = 0;
}

bool OpenGLRenderer::drawsItsOwnColour() const {
    // Blending "source alpha, one minus source alpha" with a source alpha of one gives the source
    // colour itself, so an untextured batch of full alpha is drawn without blending: the same pixels
    // for less work in a software rasteriser. Only where that is exact: an 8-bit window surface (a
    // floating-point render target would carry a NaN or infinity through the blend). The renderer
    // never turns fixed-function lighting on, so the colour is the vertices'.
    const unsigned int needed = (1u << DrawState::TEXTURE) | (1u << DrawState::BLEND);
    // Only known fields count, so a batch collected while GL's texture or blend setting was
    // unknown stays blended. blend 0 is the source-alpha, one-minus-source-alpha function.
    return batch.opaque && (batch.state.known & needed) == needed && batch.state.texturing != 2 &&
           batch.state.blend == 0 && !currentFrameBufferTexture;
}

namespace {

// The vertices a draw of `count` vertices adds to a batch: whole quads or triangles, a fan's as
// separate triangles.
int collectedVertices(unsigned int primitive, int count) {
    // A fan of n vertices gives n - 2 triangles, so six vertices become 12, and fewer than three
    // give 0. Lists drop a trailing partial primitive: ten vertices give 9 as triangles and 8 as
    // quads.
    if (primitive == GL_TRIANGLE_FAN) return 3 * std::max(count - 2, 0);
    return count - count % (primitive == GL_QUADS ? 4 : 3);
}

} // namespace

bool OpenGLRenderer::batchable(unsigned int primitive) {
    // Only renderMode 0 is collected; other modes keep their own primitives and texturing.
    if (renderMode != 0) return false;
    if (primitive != GL_QUADS && primitive != GL_TRIANGLES && primitive != GL_TRIANGLE_FAN) return false;
    const RenderDataArray* vertices = pushed[RenderDataArray::VERTEX_DATA_ARRAY];
    // Only two or three components are accepted, since each collected position is expanded to
    // four, with z = 0 where it is missing.
    if (!vertices || vertices->count <= 0 || vertices->componentCount < 2 || vertices->componentCount > 3)
        return false;
    // The batch carries no normals or tangents, so a draw with either one is drawn directly.
    if (pushed[RenderDataArray::NORMAL_DATA_ARRAY] || pushed[RenderDataArray::TANGENT_DATA_ARRAY])
        return false;
    const RenderDataArray* colors = pushed[RenderDataArray::COLOR_DATA_ARRAY];
    // Colours and texture coordinates must match the batch's own layout of four floats and two
    // floats.
    if (colors && colors->componentCount != 4) return false;
    const RenderDataArray* texcoords = pushed[RenderDataArray::TEXCOORD_DATA_ARRAY];
    if (texcoords && texcoords->componentCount != 2) return false;
    if (!texcoords) {
        // The draw would use the current texture coordinate: only when texturing is known to be off.
        const DrawState& state = (wanted.known & (1u << DrawState::TEXTURE)) ? wanted : applied;
        // A texture setting that is not known counts as on.
        if (!(state.known & (1u << DrawState::TEXTURE)) || state.texturing == 2) return false;
    }
    // A draw larger than a batch (a long filled path) gains nothing from collecting: it is drawn from
    // its own arrays, without copying every vertex (three times over for a fan) into the batch.
    if (collectedVertices(primitive, vertices->count) > kBatchVertices) return false;
    // programInUse caches GL_CURRENT_PROGRAM between synchronizations: -1 means not asked yet, 0
    // means no program, and 1 means a program is bound. Only draws made with no program bound are
    // collected.
    if (programInUse < 0) {
        GLint program = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        programInUse = program != 0 ? 1 : 0;
    }
    return programInUse == 0;
}

void OpenGLRenderer::drawPushed(unsigned int primitive) {
    // A draw that cannot be collected first draws the batch and sends the recorded state, then
    // draws from its own arrays.
    if (!batchable(primitive)) {
        synchronize();
        drawPushedNow(primitive);
        return;
    }
    const RenderDataArray* vertices = pushed[RenderDataArray::VERTEX_DATA_ARRAY];
    const RenderDataArray* texcoords = pushed[RenderDataArray::TEXCOORD_DATA_ARRAY];
    const RenderDataArray* colors = pushed[RenderDataArray::COLOR_DATA_ARRAY];
    const int count = vertices->count;
    // Fans become separate triangles, so that a batch holds one kind of primitive: the k-th vertex
    // taken is vertexAt(k), of `taken` in all.
    const bool fan = primitive == GL_TRIANGLE_FAN;
    const unsigned int kind = fan ? GL_TRIANGLES : primitive;
    const int taken = collectedVertices(primitive, count);
    // For a fan, k = 0, 1, 2 take vertices 0, 1, 2; k = 3, 4, 5 take 0, 2, 3; and k = 6, 7, 8 take
    // 0, 3, 4. Each triangle shares vertex 0 and the previous triangle's last edge.
    auto vertexAt = [fan](int k) { return fan ? (k % 3 == 0 ? 0 : k / 3 + k % 3) : k; };
    // When there is no whole primitive, such as two vertices drawn as triangles, nothing is drawn
    // and the recorded state stays recorded.
    if (taken == 0) return;

    // The state the draw needs: what GL holds, with what was recorded since.
    DrawState target = applied;
    // target is `applied` with every field that `wanted` carries laid over it.
    for (int field = 0; field < DrawState::FIELDS; field++)
        if (wanted.known & (1u << field)) target.copy(wanted, field);
    // The batch can only grow when it carries exactly the same known fields with the same values.
    bool sameState = batch.state.known == target.known;
    for (int field = 0; sameState && field < DrawState::FIELDS; field++)
        if ((target.known & (1u << field)) && !batch.state.same(target, field)) sameState = false;
    const bool textured = texcoords != nullptr;
    // A different primitive, a different state, a change in the use of texture coordinates, or a
    // batch that would pass kBatchVertices all cause the current batch to be drawn first.
    if (batch.vertices > 0 && (batch.primitive != kind || !sameState || batch.textured != textured ||
                               batch.vertices + taken > kBatchVertices))
        flushBatch();
    // The recorded state is sent after any flush, so the old batch is drawn under its own state.
    // Sending it earlier would change how those vertices are drawn.
    applyWanted();
    // A new batch takes `applied`, which now equals target. It starts out opaque and stays so
    // until a vertex has alpha below one.
    if (batch.vertices == 0) {
        batch.primitive = kind;
        batch.state = applied;
        batch.textured = textured;
        batch.opaque = true;
    }

    // The modelview in force now is applied to each vertex as it is taken, so later matrix calls
    // do not move it.
    const float* m = modelview.top();
    const int components = vertices->componentCount;
    const size_t first = static_cast<size_t>(batch.vertices);
    const size_t last = first + static_cast<size_t>(taken);
    // The arrays keep their capacity from batch to batch: no allocation once they have grown, and
    // never beyond what a full batch needs.
    auto fit = [last](std::vector<float>& array, size_t components) {
        // For example, with room for 100 vertices of positions (capacity 400) and last = 110, it
        // reserves max(440, 800) floats, capped at a full batch's 4 * kBatchVertices.
        const size_t floats = components * last;
        if (array.size() >= floats) return;
        if (array.capacity() < floats)
            array.reserve(std::min(std::max(floats, 2 * array.capacity()), components * kBatchVertices));
        // resize only grows, so the arrays stay at the size of the largest batch so far.
        array.resize(floats);
    };
    fit(batch.positions, 4);
    fit(batch.colors, 4);
    if (textured) fit(batch.texcoords, 2);
    float* position = batch.positions.data() + 4 * first;
    float* colour = batch.colors.data() + 4 * first;
    float* texcoord = textured ? batch.texcoords.data() + 2 * first : nullptr;
    for (int k = 0; k < taken; k++) {
        // i is the source vertex for collected vertex k, given by vertexAt().
        const size_t i = static_cast<size_t>(vertexAt(k));
        const float* v = vertices->data + i * components;
        const float x = v[0], y = v[1], z = components > 2 ? v[2] : 0.0f;
        *position++ = m[0] * x + m[4] * y + m[8] * z + m[12];
        *position++ = m[1] * x + m[5] * y + m[9] * z + m[13];
        *position++ = m[2] * x + m[6] * y + m[10] * z + m[14];
        *position++ = m[3] * x + m[7] * y + m[11] * z + m[15];
        if (texcoord) {
            const float* t = texcoords->data + i * 2;
            *texcoord++ = t[0];
            *texcoord++ = t[1];
        }
        // Without a colour array, each vertex takes vertexColor as it is at collection time, so a
        // later setVertexColor does not recolour it.
        const float* c = colors ? colors->data + i * 4 : vertexColor;
        for (int channel = 0; channel < 4; channel++) *colour++ = c[channel];
        // A single vertex with alpha below 1.0, even 0.999, makes the whole batch blended.
        batch.opaque = batch.opaque && c[3] >= 1.0f;
    }
    batch.vertices += taken;
}

void OpenGLRenderer::drawPushedNow(unsigned int primitive) {
    // Only the six array slots are set, each pushed array at its own pointer. The draw uses
    // verticesToDraw, which is the vertex array's count.
    for (int type = 0; type < 6; type++)
        if (pushed[type]) setArrayPointer(pushed[type]);
    glDrawArrays(primitive, 0, verticesToDraw);
    // disableArrays() also resets verticesToDraw.
    disableArrays();
}

void OpenGLRenderer::Resize(int xRes, int yRes) {
    // The batch is drawn at the old size before the viewport and projection change.
    synchronize();
    this->xRes = xRes;
    this->yRes = yRes;
    // resetViewport() later returns to viewportWidth and viewportHeight.
    viewportWidth = xRes;
    viewportHeight = yRes;
    glClearColor(static_cast<GLfloat>(clearColor.r), static_cast<GLfloat>(clearColor.g),
                 static_cast<GLfloat>(clearColor.b), static_cast<GLfloat>(clearColor.a));
    glClearDepth(1.0);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A window without height (minimised) keeps a square aspect rather than an infinite one.
    gluPerspective(fov, yRes != 0 ? static_cast<GLdouble>(xRes) / yRes : 1.0, nearPlane, farPlane);
    glViewport(0, 0, xRes, yRes);
    glScissor(0, 0, xRes, yRes);
    glMatrixMode(GL_MODELVIEW);

    // These fixed defaults go straight to GL. applied.known is clear after synchronize(), so any
    // recorded state is still sent later.
    glLineWidth(1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glShadeModel(GL_SMOOTH);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glLineWidth(1.0f);
}

void OpenGLRenderer::BeginRender() {
    synchronize();
    // Clears colour, depth and stencil of whatever framebuffer is bound.
    glClear(kScreenClearMask);
    // GL's modelview and the CPU copy are reset together, which keeps them equal.
    glLoadIdentity();
    modelview.loadIdentity();
    currentTexture = nullptr;
    // drawingFrame decides which buffer renderScreenToImage() reads.
    drawingFrame = true;
}

void OpenGLRenderer::EndRender() {
    // The last batch of the frame is drawn before the frame ends.
    synchronize();
    // A swap need not hand the frame to the GL (an offscreen surface's swap does nothing): without a
    // flush a software rasteriser keeps binning frame after frame into one growing scene.
    glFlush();
    drawingFrame = false;
}

Cubemap* OpenGLRenderer::createCubemap(Texture* t0, Texture* t1, Texture* t2, Texture* t3, Texture* t4,
                                       Texture* t5) {
    // The batch is drawn and the state settled before any GL object is made.
    synchronize();
    return new OpenGLCubemap(t0, t1, t2, t3, t4, t5);
}

Texture* OpenGLRenderer::createTexture(unsigned int width, unsigned int height, char* textureData, bool clamp,
                                       bool createMipmaps, int type) {
    synchronize();
    return new OpenGLTexture(width, height, textureData, clamp, createMipmaps, textureFilteringMode, type);
}

// The batch may still hold this texture's id in its state, so it is drawn before the texture is
// deleted.
void OpenGLRenderer::destroyTexture(Texture* texture) {
    synchronize();
    delete texture;
}

int OpenGLRenderer::getMaxTextureSize() {
    // The first positive answer is cached. Until there is one, the base class's value is returned.
    if (maxTextureSize <= 0) {
        GLint size = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        // Without a context the query leaves it unset: it is asked again once there is one.
        if (size <= 0) return Renderer::getMaxTextureSize();
        maxTextureSize = size;
    }
    return maxTextureSize;
}

namespace {

// One texture of a render target, width x height with linear filtering and the given wrap, attached
// to the bound framebuffer; the framebuffer's status is logged under the attachment's name.
GLuint attachRenderTexture(GLenum attachment, GLint wrap, GLint internalFormat, GLenum format, GLenum type,
                           int width, int height, const char* name) {
    // Storage is allocated without pixels. Linear filtering on a single level keeps the texture
    // complete without mipmaps.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // A depth texture is sampled as luminance, with its depth value in each colour channel.
    if (attachment == GL_DEPTH_ATTACHMENT_EXT)
        glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, nullptr);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_2D, texture, 0);
    logFramebufferStatus(name);
    return texture;
}

} // namespace

void OpenGLRenderer::createRenderTextures(Texture** colorBuffer, Texture** depthBuffer, int width, int height,
                                          bool floatingPointTextures) {
    synchronize();
    // The framebuffer stays bound while its attachments are added and is unbound at the end.
    GLuint frameBuffer = 0;
    glGenFramebuffersEXT(1, &frameBuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);

    // Floating point gives an RGBA16F colour texture and a 16-bit depth texture, both declared
    // with GL_FLOAT texels. Otherwise the colour is 8-bit RGBA and the depth uses the default
    // depth format.
    const GLenum texelType = floatingPointTextures ? GL_FLOAT : GL_UNSIGNED_BYTE;
    const GLuint colorTexture = attachRenderTexture(GL_COLOR_ATTACHMENT0_EXT, GL_CLAMP_TO_EDGE,
                                                    floatingPointTextures ? GL_RGBA16F_ARB : GL_RGBA, GL_RGBA,
                                                    texelType, width, height, "color");

    // Both textures hold the framebuffer; it goes with the last of them. A colour texture nobody asked
    // for stays attached for the framebuffer's sake.
    OpenGLTexture* color = nullptr;
    if (colorBuffer) {
        // Made with its size only, then given the GL texture and framebuffer ids.
        color = new OpenGLTexture(static_cast<unsigned int>(width), static_cast<unsigned int>(height));
        color->setGLInfo(colorTexture, frameBuffer);
        *colorBuffer = color;
    }

    if (depthBuffer) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
        const GLuint depthTexture =
            attachRenderTexture(GL_DEPTH_ATTACHMENT_EXT, GL_CLAMP_TO_BORDER,
                                floatingPointTextures ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT,
                                GL_DEPTH_COMPONENT, texelType, width, height, "depth");

        auto* depth = new OpenGLTexture(static_cast<unsigned int>(width), static_cast<unsigned int>(height));
        // When both textures are made, the colour one holds the framebuffer id and the depth one
        // shares it. With depth only, the depth texture holds the id.
        if (color) {
            depth->setGLInfo(depthTexture, OpenGLTexture::NO_FRAMEBUFFER);
            depth->shareFrameBuffer(*color);
        } else {
            depth->setGLInfo(depthTexture, frameBuffer);
        }
        *depthBuffer = depth;
    }

    // The window's framebuffer is bound again, so drawing continues on screen.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

Texture* OpenGLRenderer::createFramebufferTexture(unsigned int width, unsigned int height) {
    synchronize();
    return new OpenGLTexture(width, height);
}

void OpenGLRenderer::bindFrameBufferTexture(Texture* texture) {
    synchronize();
    // A null texture changes nothing beyond the synchronize.
    if (!texture) return;
    // One earlier target is remembered, the one current before this bind, for unbindFramebuffers()
    // to return to.
    if (currentFrameBufferTexture) previousFrameBufferTexture = currentFrameBufferTexture;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<OpenGLTexture*>(texture)->getFrameBufferID());
    // Each bind clears the target's colour and depth, including when unbindFramebuffers() returns
    // to it.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    currentFrameBufferTexture = texture;
}

// Binding A, then B, then unbinding returns to A and forgets the previous target; a second unbind
// goes to the screen.
void OpenGLRenderer::unbindFramebuffers() {
    synchronize();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    // current is cleared before the previous target is bound again, so that bind does not record
    // itself as the previous one.
    currentFrameBufferTexture = nullptr;
    if (previousFrameBufferTexture) {
        bindFrameBufferTexture(previousFrameBufferTexture);
        previousFrameBufferTexture = nullptr;
    }
}

Image* OpenGLRenderer::renderScreenToImage() {
    synchronize();
    // A negative size reads nothing and gives an empty image.
    const int width = xRes > 0 ? xRes : 0;
    const int height = yRes > 0 ? yRes : 0;
    std::vector<char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4 + 1);
    // The picture is the frame shown last. A double-buffered window's front buffer cannot be read back
    // on every driver (Mesa's software rasteriser under X reads black); between frames the back buffer
    // still holds the frame just swapped out, and during a frame the front buffer is the only copy.
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    glReadBuffer(doubleBuffered && !drawingFrame ? GL_BACK : GL_FRONT);
    // Alignment 1 packs rows tightly, at 4 * width bytes each. glReadPixels fills rows from the
    // bottom of the window upwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return new Image(pixels.data(), width, height, 1);
}

void OpenGLRenderer::resetViewport() {
    synchronize();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A zero height gives a square aspect, as in Resize().
    const float aspect = static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight);
    gluPerspective(fov, viewportHeight != 0 ? aspect : 1.0, nearPlane, farPlane);
    glViewport(0, 0, static_cast<GLsizei>(viewportWidth), static_cast<GLsizei>(viewportHeight));
    glScissor(0, 0, static_cast<GLsizei>(viewportWidth), static_cast<GLsizei>(viewportHeight));
    glMatrixMode(GL_MODELVIEW);
}

// Matrix calls need no synchronize(): collected vertices were transformed when they were taken,
// and flushBatch() loads the CPU copy back after drawing.
void OpenGLRenderer::loadIdentity() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    modelview.loadIdentity();
}

// The projection is pushed only when leaving perspective. While ortho mode holds, a second call
// keeps the first projection, and its own sizes go unused.
void OpenGLRenderer::setOrthoMode(double xSize, double ySize) {
    synchronize();
    // A size of 0 means the window's size along that axis.
    if (xSize == 0) xSize = xRes;
    if (ySize == 0) ySize = yRes;
    // Blending goes back to mode 0 through setState(), which records or sends it like any other
    // state.
    setBlendingMode(0);
    if (!orthoMode) {
        glDisable(GL_LIGHTING);
        glMatrixMode(GL_PROJECTION);
        glDisable(GL_CULL_FACE);
        glPushMatrix();
        glLoadIdentity();
        // Top and bottom are swapped, so y grows downwards from the top-left corner.
        glOrtho(0, xSize, ySize, 0, -1, 1);
        orthoMode = true;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    modelview.loadIdentity();
    // screenMode marks this pixel-space ortho view, as distinct from the centred one that
    // _setOrthoMode() sets.
    screenMode = true;
}

// Sets a centred ortho view of orthoSizeX by orthoSizeY, with depth from -farPlane to farPlane. As
// with setOrthoMode, an ortho projection already in place is kept.
void OpenGLRenderer::_setOrthoMode(double orthoSizeX, double orthoSizeY) {
    synchronize();
    screenMode = false;
    this->orthoSizeX = orthoSizeX;
    this->orthoSizeY = orthoSizeY;
    if (!orthoMode) {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(-orthoSizeX / 2.0, orthoSizeX / 2.0, -orthoSizeY / 2.0, orthoSizeY / 2.0, -farPlane,
                farPlane);
        orthoMode = true;
    }
    // The projection saved is whatever GL holds now, which is the kept one if ortho mode was
    // already on.
    glGetDoublev(GL_PROJECTION_MATRIX, savedOrthoProjection);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    modelview.loadIdentity();
}

// Pops the projection pushed by either ortho mode, and switches depth test and culling back on
// directly.
void OpenGLRenderer::setPerspectiveMode() {
    synchronize();
    screenMode = false;
    setBlendingMode(0);
    if (orthoMode) {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        orthoMode = false;
    }
    glLoadIdentity();
    modelview.loadIdentity();
    // projectRayFrom2DCoordinate() unprojects with savedPerspectiveProjection.
    glGetDoublev(GL_PROJECTION_MATRIX, savedPerspectiveProjection);
    currentTexture = nullptr;
}

void OpenGLRenderer::setTexture(Texture* texture) {
    DrawState state;
    // 0 means no texture, 1 is used while renderMode is not 0, and 2 binds the texture's id.
    state.texturing = !texture ? 0 : renderMode != 0 ? 1 : 2;
    if (state.texturing == 2) state.texture = static_cast<OpenGLTexture*>(texture)->getTextureID();
    // A null texture leaves currentTexture at the last texture set.
    if (texture) currentTexture = texture;
    setState(DrawState::TEXTURE, state);
}

void OpenGLRenderer::enableBackfaceCulling(bool val) {
    DrawState state;
    state.cull = val;
    setState(DrawState::CULL, state);
}

void OpenGLRenderer::setClearColor(double r, double g, double b) {
    synchronize();
    // Resize() and enableFog(false) put back the stored colour.
    clearColor.setColor(r, g, b, 1.0);
    glClearColor(static_cast<GLfloat>(r), static_cast<GLfloat>(g), static_cast<GLfloat>(b), 0.0f);
}

void OpenGLRenderer::clearScreen() {
    synchronize();
    glClear(kScreenClearMask);
}

void OpenGLRenderer::translate2D(double x, double y) {
    // GL and the CPU copy take each transform together. Changing only one would place collected
    // vertices apart from directly drawn ones.
    glTranslatef(static_cast<GLfloat>(x), static_cast<GLfloat>(y), 0.0f);
    modelview.translate(static_cast<GLfloat>(x), static_cast<GLfloat>(y), 0.0f);
}

void OpenGLRenderer::rotate2D(double angle) {
    glRotatef(static_cast<GLfloat>(angle), 0.0f, 0.0f, 1.0f);
    modelview.rotateZ(static_cast<GLfloat>(angle));
}

void OpenGLRenderer::scale2D(Vector2* scale) {
    glScalef(static_cast<GLfloat>(scale->x), static_cast<GLfloat>(scale->y), 1.0f);
    modelview.scale(static_cast<GLfloat>(scale->x), static_cast<GLfloat>(scale->y), 1.0f);
}

void OpenGLRenderer::setVertexColor(double r, double g, double b, double a) {
    vertexColor[0] = static_cast<GLfloat>(r);
    vertexColor[1] = static_cast<GLfloat>(g);
    vertexColor[2] = static_cast<GLfloat>(b);
    vertexColor[3] = static_cast<GLfloat>(a);
    glColor4f(static_cast<GLfloat>(r), static_cast<GLfloat>(g), static_cast<GLfloat>(b),
              static_cast<GLfloat>(a));
}

void OpenGLRenderer::pushRenderDataArray(RenderDataArray* array) {
    if (!array) return;
    // The vertex array's count is the number that the next draw uses for every array.
    if (array->arrayType == RenderDataArray::VERTEX_DATA_ARRAY) verticesToDraw = array->count;
    if (deferring()) {
        // While deferring, the array is kept in its type's slot until drawArrays(); a type outside
        // 0 to 5 is dropped.
        if (array->arrayType >= 0 && array->arrayType < 6) pushed[array->arrayType] = array;
        return;
    }
    setArrayPointer(array);
}

void OpenGLRenderer::setArrayPointer(RenderDataArray* array) {
    // Every array comes from main memory, also after a vertex buffer was bound for drawing.
    switch (array->arrayType) {
    case RenderDataArray::VERTEX_DATA_ARRAY:
        glEnableClientState(GL_VERTEX_ARRAY);
        // A bound array buffer would make GL read the pointer as an offset into that buffer, so
        // the buffer is unbound before each pointer call.
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glVertexPointer(array->componentCount, GL_FLOAT, 0, array->data);
        break;
    case RenderDataArray::COLOR_DATA_ARRAY:
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glColorPointer(array->componentCount, GL_FLOAT, 0, array->data);
        glEnableClientState(GL_COLOR_ARRAY);
        break;
    case RenderDataArray::NORMAL_DATA_ARRAY:
        glEnableClientState(GL_NORMAL_ARRAY);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        // Normals always have three components, whatever componentCount says.
        glNormalPointer(GL_FLOAT, 0, array->data);
        break;
    case RenderDataArray::TEXCOORD_DATA_ARRAY:
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glTexCoordPointer(array->componentCount, GL_FLOAT, 0, array->data);
        break;
    case RenderDataArray::TANGENT_DATA_ARRAY:
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glEnableVertexAttribArrayARB(kTangentAttribute);
        // Tangents go through generic attribute 6 and are not normalised.
        glVertexAttribPointer(kTangentAttribute, array->componentCount, GL_FLOAT, GL_FALSE, 0, array->data);
        break;
    default:
        break;
    }
}

RenderDataArray* OpenGLRenderer::createRenderDataArrayForMesh(Mesh* mesh, int arrayType) {
    RenderDataArray* array = createRenderDataArray(arrayType);
    // A null mesh, or a type with no components, gives back the empty array.
    if (!mesh || meshArrayComponentCount(arrayType) == 0) return array;
    int vertices = 0;
    float* block = flattenMeshArray(mesh, arrayType, &vertices);
    // If flattening gives no block, the empty array is returned unchanged.
    if (!block) return array;
    // The new block replaces the one the array was made with.
    std::free(array->data);
    array->data = block;
    // Only the vertex array's count is set, since the draw count comes from it.
    if (arrayType == RenderDataArray::VERTEX_DATA_ARRAY) array->count = vertices;
    return array;
}

RenderDataArray* OpenGLRenderer::createRenderDataArray(int arrayType) {
    auto* array = new RenderDataArray();
    array->arrayType = arrayType;
    array->componentCount = meshArrayComponentCount(arrayType);
    array->data = static_cast<float*>(std::malloc(1));
    array->count = 0;
    return array;
}

void OpenGLRenderer::setRenderArrayData(RenderDataArray* array, double* arrayData) {
    (void)array;
    (void)arrayData;
}

// In renderMode 0, meshType 0 is quads, 1 is triangles and 2 is a fan. renderMode 1 draws these as
// line loops and any other mode as triangles. Types 4 and 5 are line strips and points in every
// mode, and anything else, 3 included, is triangles.
unsigned int OpenGLRenderer::primitiveForMeshType(int meshType) const {
    switch (meshType) {
    case 0:
    case 1:
    case 2:
        if (renderMode == 1) return GL_LINE_LOOP;
        if (renderMode != 0) return GL_TRIANGLES;
        return meshType == 0 ? GL_QUADS : meshType == 1 ? GL_TRIANGLES : GL_TRIANGLE_FAN;
    case 4:
        return GL_LINE_STRIP;
    case 5:
        return GL_POINTS;
    default:
        return GL_TRIANGLES;
    }
}

void OpenGLRenderer::drawArrays(int drawType) {
    // While deferring, the draw goes through drawPushed() and the slots are emptied, so each draw
    // needs its arrays pushed again.
    if (deferring()) {
        drawPushed(primitiveForMeshType(drawType));
        for (RenderDataArray*& array : pushed) array = nullptr;
        verticesToDraw = 0;
        return;
    }
    // Otherwise the pointers set by pushRenderDataArray() are drawn at once.
    glDrawArrays(primitiveForMeshType(drawType), 0, verticesToDraw);
    disableArrays();
}

void OpenGLRenderer::disableArrays() {
    verticesToDraw = 0;
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    // The tangent array points into a block the mesh may release before the next draw.
    glDisableVertexAttribArrayARB(kTangentAttribute);
}

void OpenGLRenderer::translate3D(Vector3* position) {
    translate3D(position->x, position->y, position->z);
}

void OpenGLRenderer::translate3D(double x, double y, double z) {
    glTranslatef(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
    modelview.translate(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
}

void OpenGLRenderer::scale3D(Vector3* scale) {
    glScalef(static_cast<GLfloat>(scale->x), static_cast<GLfloat>(scale->y), static_cast<GLfloat>(scale->z));
    modelview.scale(static_cast<GLfloat>(scale->x), static_cast<GLfloat>(scale->y),
                    static_cast<GLfloat>(scale->z));
}

void OpenGLRenderer::pushMatrix() {
    glPushMatrix();
    // GL's limit is asked once; the fallback of 32 is used when the query gives nothing.
    if (maxModelviewDepth <= 0) {
        glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &maxModelviewDepth);
        // Without a context the query leaves it unset: the least depth GL guarantees.
        if (maxModelviewDepth <= 0) maxModelviewDepth = 32;
    }
    modelview.push(maxModelviewDepth);
}

void OpenGLRenderer::popMatrix() {
    glPopMatrix();
    modelview.pop();
}

void OpenGLRenderer::setLineSmooth(bool val) {
    DrawState state;
    state.lineSmooth = val;
    setState(DrawState::LINE_SMOOTH, state);
}

void OpenGLRenderer::setLineSize(double lineSize) {
    DrawState state;
    state.lineWidth = static_cast<GLfloat>(lineSize);
    setState(DrawState::LINE_WIDTH, state);
}

void OpenGLRenderer::enableLighting(bool enable) {
    // Only the flag is stored; no GL call is made here.
    lightingEnabled = enable;
}

void OpenGLRenderer::enableFog(bool enable) {
    synchronize();
    if (enable) {
        glEnable(GL_FOG);
    } else {
        glDisable(GL_FOG);
        // Turning fog off puts the stored clear colour back.
        glClearColor(static_cast<GLfloat>(clearColor.r), static_cast<GLfloat>(clearColor.g),
                     static_cast<GLfloat>(clearColor.b), static_cast<GLfloat>(clearColor.a));
    }
}

void OpenGLRenderer::setFogProperties(int fogMode, Color color, double density, double startDepth,
                                      double endDepth) {
    synchronize();
    // 1 is GL_EXP, 2 is GL_EXP2 and any other value is linear. Density counts for the exponential
    // modes, and start and end for linear.
    switch (fogMode) {
    case 1:
        glFogi(GL_FOG_MODE, GL_EXP);
        break;
    case 2:
        glFogi(GL_FOG_MODE, GL_EXP2);
        break;
    default:
        glFogi(GL_FOG_MODE, GL_LINEAR);
        break;
    }
    GLfloat fogColor[4] = {static_cast<GLfloat>(color.r), static_cast<GLfloat>(color.g),
                           static_cast<GLfloat>(color.b), static_cast<GLfloat>(color.a)};
    glFogfv(GL_FOG_COLOR, fogColor);
    glFogf(GL_FOG_DENSITY, static_cast<GLfloat>(density));
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glFogf(GL_FOG_START, static_cast<GLfloat>(startDepth));
    glFogf(GL_FOG_END, static_cast<GLfloat>(endDepth));
}

void OpenGLRenderer::multModelviewMatrix(Matrix4 m) {
    // The matrix's 16 doubles are passed from m[0][0] in storage order, to GL and to the CPU copy
    // alike.
    glMultMatrixd(&m.m[0][0]);
    modelview.multiply(&m.m[0][0]);
}

void OpenGLRenderer::setModelviewMatrix(Matrix4 m) {
    glLoadMatrixd(&m.m[0][0]);
    modelview.load(&m.m[0][0]);
}

void OpenGLRenderer::setBlendingMode(int blendingMode) {
    DrawState state;
    // Modes outside 1 to 4 become 0; for example, 7 is drawn with the usual source-alpha blend.
    state.blend = blendingMode >= 1 && blendingMode <= 4 ? blendingMode : 0;
    setState(DrawState::BLEND, state);
}

void OpenGLRenderer::applyMaterial(Material* material, ShaderBinding* localOptions,
                                   unsigned int shaderIndex) {
    synchronize();
    Shader* shader = material->getShader(shaderIndex);
    // Without a shader, or with shaders off, texturing is turned off and the material's blending
    // is not applied.
    if (!shader || !shadersEnabled) {
        setTexture(nullptr);
        return;
    }
    if (shader->getType() == Shader::FIXED_SHADER) {
        setTexture(
            static_cast<FixedShaderBinding*>(material->getShaderBinding(shaderIndex))->getDiffuseTexture());
    } else if (shader->getType() == Shader::MODULE_SHADER) {
        currentMaterial = material;
        if (material->shaderModule) {
            material->shaderModule->applyShaderMaterial(this, material, localOptions, shaderIndex);
            currentShaderModule = material->shaderModule;
        } else {
            // Found on first use; the shader applies from the next call on.
            for (FacetShaderModule* module : shaderModules) {
                for (const Watched<Shader>& moduleShader : module->shaders) {
                    // If the shader belongs to several modules, the last one searched wins.
                    if (moduleShader.get() == shader) material->shaderModule = module;
                }
            }
        }
    }
    // Blending comes from the material for both shader types.
    setBlendingMode(material->blendingMode);
}

void OpenGLRenderer::clearShader() {
    synchronize();
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    // Texturing is turned off directly on units 0 to 3. applied.known is clear after
    // synchronize(), so a later texture state is sent again.
    for (GLenum unit = GL_TEXTURE0; unit <= GL_TEXTURE3; unit++) {
        glActiveTexture(unit);
        glDisable(GL_TEXTURE_2D);
    }
    if (currentShaderModule) {
        currentShaderModule->clearShader();
        currentShaderModule = nullptr;
    }
    currentMaterial = nullptr;
}

void OpenGLRenderer::setDepthFunction(int depthFunction) {
    synchronize();
    // 0 selects GL_GREATER and 1 selects GL_LEQUAL; any other value leaves the depth function
    // unchanged.
    if (depthFunction == 0) glDepthFunc(GL_GREATER);
    if (depthFunction == 1) glDepthFunc(GL_LEQUAL);
}

void OpenGLRenderer::createVertexBufferForMesh(Mesh* mesh) {
    synchronize();
    if (!mesh) {
        Logger::log("No mesh to build a vertex buffer for\n");
        return;
    }
    mesh->setVertexBuffer(new OpenGLVertexBuffer(mesh));
}

void OpenGLRenderer::drawVertexBuffer(VertexBuffer* buffer, bool enableColorBuffer) {
    synchronize();
    if (!buffer) return;
    // The buffer must be an OpenGLVertexBuffer.
    auto* glBuffer = static_cast<OpenGLVertexBuffer*>(buffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    if (enableColorBuffer) {
        glEnableClientState(GL_COLOR_ARRAY);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, glBuffer->getColorBufferID());
        glColorPointer(4, GL_FLOAT, 0, nullptr);
    }
    // Each pointer call takes offset 0 in the buffer bound just before it, so every bind must come
    // before its pointer call.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, glBuffer->getVertexBufferID());
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, glBuffer->getNormalBufferID());
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, glBuffer->getTextCoordBufferID());
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, glBuffer->getTangentBufferID());
    glEnableVertexAttribArrayARB(kTangentAttribute);
    glVertexAttribPointer(kTangentAttribute, 3, GL_FLOAT, GL_FALSE, 0, nullptr);

    // The primitive follows the buffer's mesh type and renderMode, as it does for pushed arrays.
    glDrawArrays(primitiveForMeshType(glBuffer->meshType), 0, glBuffer->getVertexCount());

    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    if (enableColorBuffer) glDisableClientState(GL_COLOR_ARRAY);
    // The last buffer stays bound; setArrayPointer() unbinds it before drawing from main memory.
    glDisableVertexAttribArrayARB(kTangentAttribute);
}

void OpenGLRenderer::enableDepthTest(bool val) {
    DrawState state;
    state.depthTest = val;
    setState(DrawState::DEPTH_TEST, state);
}

void OpenGLRenderer::enableDepthWrite(bool val) {
    DrawState state;
    state.depthWrite = val;
    setState(DrawState::DEPTH_WRITE, state);
}

void OpenGLRenderer::setClippingPlanes(double nearPlane, double farPlane) {
    synchronize();
    this->nearPlane = nearPlane;
    this->farPlane = farPlane;
    // Resize() rebuilds the projection with the new planes, and also resets the viewport and
    // default state.
    Resize(xRes, yRes);
}

void OpenGLRenderer::enableAlphaTest(bool val) {
    DrawState state;
    state.alphaTest = val;
    setState(DrawState::ALPHA_TEST, state);
}

void OpenGLRenderer::clearBuffer(bool colorBuffer, bool depthBuffer) {
    synchronize();
    GLbitfield mask = 0;
    if (colorBuffer) mask |= GL_COLOR_BUFFER_BIT;
    if (depthBuffer) mask |= GL_DEPTH_BUFFER_BIT;
    // With both false this is glClear(0), which clears nothing.
    glClear(mask);
}

void OpenGLRenderer::drawToColorBuffer(bool val) {
    synchronize();
    // false means no colour is written at all.
    glDrawBuffer(val ? GL_BACK : GL_NONE);
}

void OpenGLRenderer::drawScreenQuad(double qx, double qy) {
    synchronize();
    setOrthoMode(0, 0);
    // sx and sy are the quad's size as fractions of the viewport, doubled: 400 of an 800-wide
    // viewport gives 1.
    const double sx = qx / viewportWidth * 2;
    const double sy = qy / viewportHeight * 2;
    glBegin(GL_QUADS);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // vertexColor follows GL's colour, so collected draws after this are white too.
    for (float& channel : vertexColor) channel = 1.0f;
    glTexCoord2f(0.0f, 1.0f);
    glVertex2d(-1, sy - 1);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2d(-1, -1);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2d(sx - 1, -1);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2d(sx - 1, sy - 1);
    glEnd();
    // Ends in perspective mode, whatever mode was set before.
    setPerspectiveMode();
}

void OpenGLRenderer::enableScissor(bool val) {
    synchronize();
    if (val) {
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void OpenGLRenderer::setScissorBox(Rectangle box) {
    synchronize();
    // y is measured from the top here and from the bottom in GL: with yRes 600, a box at y 100 of
    // height 50 starts at 450.
    glScissor(static_cast<GLint>(box.x), static_cast<GLint>(yRes - box.y - box.h),
              static_cast<GLsizei>(box.w), static_cast<GLsizei>(box.h));
}

void OpenGLRenderer::cullFrontFaces(bool val) {
    synchronize();
    glCullFace(val ? GL_FRONT : GL_BACK);
    cullingFrontFaces = val;
}

Vector3 OpenGLRenderer::projectRayFrom2DCoordinate(double x, double y) {
    // The camera's inverse serves as the modelview, with the projection saved at the last
    // setPerspectiveMode(), so the ray does not depend on the matrices GL holds now.
    Matrix4 model = cameraMatrix.inverse();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble nearX, nearY, nearZ, farX, farY, farZ;
    // y is flipped by yRes. Window depths 0 and 1 give the points on the near and far planes, and
    // the ray is their normalised difference.
    gluUnProject(x, yRes - y, 0.0, &model.m[0][0], savedPerspectiveProjection, viewport, &nearX, &nearY,
                 &nearZ);
    gluUnProject(x, yRes - y, 1.0, &model.m[0][0], savedPerspectiveProjection, viewport, &farX, &farY, &farZ);
    Vector3 direction = Vector3(farX, farY, farZ) - Vector3(nearX, nearY, nearZ);
    direction.Normalize();
    return direction;
}

void OpenGLRenderer::initOSSpecific() {
    // wglGetProcAddress answers for the context current on this thread, so this must run while one
    // is current.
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

Matrix4 OpenGLRenderer::getProjectionMatrix() {
    // Read from GL, not from the CPU copy.
    return currentMatrix(GL_PROJECTION_MATRIX);
}

Matrix4 OpenGLRenderer::getModelviewMatrix() {
    return currentMatrix(GL_MODELVIEW_MATRIX);
}

Vector3 OpenGLRenderer::Unproject(double x, double y) {
    synchronize();
    double modelview[16];
    double projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // y is flipped by the viewport height: at height 600, y 100 becomes window row 500.
    const GLfloat windowY = static_cast<GLfloat>(viewport[3]) - static_cast<GLfloat>(y);
    GLfloat depth = 0;
    // The depth stored under that pixel places the point. A pixel where nothing was drawn since a
    // clear to 1.0 gives a point on the far plane.
    glReadPixels(static_cast<GLint>(x), static_cast<GLint>(windowY), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT,
                 &depth);
    GLdouble px = 0, py = 0, pz = 0;
    // The result is in the space of the current modelview.
    gluUnProject(x, windowY, depth, modelview, projection, viewport, &px, &py, &pz);
    return Vector3(px, py, pz);
}

} // namespace Facet
