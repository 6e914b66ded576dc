/*
 * Holds the out-of-line parts of the recording renderer: the text form of a recorded call, lists
 * of the recorded calls, and the building of render data arrays. createRenderDataArrayForMesh
 * records its own call and then calls createRenderDataArray, so one mesh array leaves two entries
 * in calls.
 */
#include "StubRenderer.h"

#include <cstdio>
#include <cstdlib>

#include "FacetRenderDataArray.h"

namespace FacetTest {

std::string RendererCall::text() const {
    std::string out = name + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        char number[32];
        // %g keeps six significant digits: 0.1234567 prints as 0.123457, so calls that differ
        // beyond that have equal text but are not equal under operator==.
        std::snprintf(number, sizeof number, "%g", args[i]);
        if (i > 0) out += ", ";
        out += number;
    }
    return out + ")";
}

std::ostream& operator<<(std::ostream& out, const RendererCall& call) {
    out << call.text();
    // The address is printed only when there is an object.
    if (call.object) out << " on " << call.object;
    return out;
}

std::vector<std::string> StubRenderer::callNames() const {
    std::vector<std::string> names;
    for (const RendererCall& call : calls) names.push_back(call.name);
    return names;
}

std::vector<std::string> StubRenderer::callTexts() const {
    std::vector<std::string> texts;
    for (const RendererCall& call : calls) texts.push_back(call.text());
    return texts;
}

Facet::RenderDataArray* StubRenderer::createRenderDataArrayForMesh(Facet::Mesh* mesh, int arrayType) {
    record("createRenderDataArrayForMesh", {double(arrayType)}, mesh);
    // arraysBuilt counts mesh arrays only; createRenderDataArray called directly leaves it
    // unchanged.
    arraysBuilt++;
    return createRenderDataArray(arrayType);
}

Facet::RenderDataArray* StubRenderer::createRenderDataArray(int arrayType) {
    record("createRenderDataArray", {double(arrayType)});
    auto* array = new Facet::RenderDataArray();
    array->arrayType = arrayType;
    // data points at a one-byte block, whatever the type, so it is never null but holds no vertex
    // data.
    array->data = static_cast<float*>(std::malloc(1));
    return array;
}

} // namespace FacetTest
