// One compiled GLSL shader object (a vertex or a fragment program) loaded from one program file,
// registered as a resource of type 3, with the parameters that shader elements declared for it. The
// GLSL shader module compiles programs and links them into GLSL shaders.
#pragma once

#include <vector>

#include "FacetResource.h"
#include "FacetShader.h"

namespace Facet {

// A typed parameter record of a program, and the parser of parameter values.
class GLSLProgramParam : public ProgramParam {
public:
    // Parses a value of the type ("Number", "Vector2", "Vector3", "Color", exactly) into a new heap
    // value: a double, Vector2, Vector3 or Color; the minimum and maximum only for "Number". A value
    // with the wrong number of fields is logged and keeps zero (white for a colour); any other type
    // gives the kind 0 and null pointers.
    static void createParamData(int* retType, const String& type, const String& value, const String& min,
                                const String& max, void** valueRes, void** minRes, void** maxRes);
    // Frees a value made by createParamData for the kind; null is ignored.
    static void deleteParamData(int kind, void* data);
};

class GLSLProgram : public Resource {
public:
    static constexpr int TYPE_VERT = 0;
    static constexpr int TYPE_FRAG = 1;

    explicit GLSLProgram(int type);
    GLSLProgram(const GLSLProgram&) = delete;
    GLSLProgram& operator=(const GLSLProgram&) = delete;
    // Deletes the shader object, and the values of the parameters, which the program made.
    virtual ~GLSLProgram();

    // Appends a parameter whose values the program now owns; returns a copy of the record.
    GLSLProgramParam addParam(const String& name, const String& typeString, const String& valueString,
                              bool isAuto, int autoID, int paramType, void* defaultData, void* minData,
                              void* maxData);

    // The GL shader object; 0 before the first compilation.
    unsigned int program;
    int type;
    std::vector<GLSLProgramParam> params;
};

} // namespace Facet
