/*
 * Turns shader parameter descriptions, given as a type name and text values, into heap-allocated
 * numbers, vectors or colours, and frees such data again by the kind it was created as. A program
 * keeps its parameters in a list that addParam fills; each parameter holds raw pointers to its
 * default, minimum and maximum data, and the program's destructor frees them, so data from
 * createParamData should be handed to addParam once and not freed elsewhere.
 */
#include "FacetGLSLProgram.h"

#include <epoxy/gl.h>

#include <cstdlib>

#include "FacetColor.h"
#include "FacetLogger.h"
#include "FacetVector2.h"
#include "FacetVector3.h"

namespace Facet {

void GLSLProgramParam::createParamData(int* retType, const String& type, const String& value,
                                       const String& min, const String& max, void** valueRes, void** minRes,
                                       void** maxRes) {
    *valueRes = nullptr;
    *minRes = nullptr;
    *maxRes = nullptr;
    // Only numbers get a minimum and a maximum; atof gives 0 for text that is not a number, so
    // "abc" becomes 0.0.
    if (type == "Number") {
        *retType = PARAM_NUMBER;
        *valueRes = new double(std::atof(value.c_str()));
        *minRes = new double(std::atof(min.c_str()));
        *maxRes = new double(std::atof(max.c_str()));
    } else if (type == "Vector2") {
        *retType = PARAM_VECTOR2;
        Vector2* vector = new Vector2(0, 0);
        // A wrong field count is logged and the vector keeps its zeros, e.g. "1 2 3" for a Vector2
        // logs "3 provided" and yields (0, 0).
        std::vector<String> fields = value.split(" ");
        if (fields.size() == 2) {
            vector->x = std::atof(fields[0].c_str());
            vector->y = std::atof(fields[1].c_str());
        } else {
            Logger::log("Error: A Vector2 must have 2 values (%d provided)!\n",
                        static_cast<int>(fields.size()));
        }
        *valueRes = vector;
    } else if (type == "Vector3") {
        *retType = PARAM_VECTOR3;
        Vector3* vector = new Vector3(0, 0, 0);
        std::vector<String> fields = value.split(" ");
        if (fields.size() == 3) {
            vector->x = std::atof(fields[0].c_str());
            vector->y = std::atof(fields[1].c_str());
            vector->z = std::atof(fields[2].c_str());
        } else {
            Logger::log("Error: A Vector3 must have 3 values (%d provided)!\n",
                        static_cast<int>(fields.size()));
        }
        *valueRes = vector;
    } else if (type == "Color") {
        *retType = PARAM_COLOR;
        // A colour defaults to opaque white, which it keeps when the value does not split into
        // exactly 4 fields.
        Color* color = new Color(1.0, 1.0, 1.0, 1.0);
        std::vector<String> fields = value.split(" ");
        if (fields.size() == 4) {
            color->setColor(std::atof(fields[0].c_str()), std::atof(fields[1].c_str()),
                            std::atof(fields[2].c_str()), std::atof(fields[3].c_str()));
        } else {
            Logger::log("Error: A Color must have 4 values (%d provided)!\n",
                        static_cast<int>(fields.size()));
        }
        *valueRes = color;
    } else {
        *retType = PARAM_NONE;
    }
}

// The kind must match the type the data was created as, because the delete casts to that type;
// null data deletes nothing.
void GLSLProgramParam::deleteParamData(int kind, void* data) {
    switch (kind) {
    case PARAM_NUMBER:
        delete static_cast<double*>(data);
        break;
    case PARAM_VECTOR2:
        delete static_cast<Vector2*>(data);
        break;
    case PARAM_VECTOR3:
        delete static_cast<Vector3*>(data);
        break;
    case PARAM_COLOR:
        delete static_cast<Color*>(data);
        break;
    default:
        break;
    }
}

GLSLProgram::GLSLProgram(int type) : Resource(RESOURCE_PROGRAM), program(0), type(type) {}

GLSLProgram::~GLSLProgram() {
    // A program id of 0 means none was created, so nothing is deleted.
    if (program) glDeleteShader(program);
    for (GLSLProgramParam& param : params) {
        GLSLProgramParam::deleteParamData(param.paramType, param.defaultData);
        // Only numbers have a minimum and a maximum.
        GLSLProgramParam::deleteParamData(GLSLProgramParam::PARAM_NUMBER, param.minValue);
        GLSLProgramParam::deleteParamData(GLSLProgramParam::PARAM_NUMBER, param.maxValue);
    }
}

GLSLProgramParam GLSLProgram::addParam(const String& name, const String& typeString,
                                       const String& valueString, bool isAuto, int autoID, int paramType,
                                       void* defaultData, void* minData, void* maxData) {
    // The returned copy shares the data pointers with the stored one, which the destructor frees,
    // so callers must not delete them.
    GLSLProgramParam param;
    param.name = name;
    param.typeString = typeString;
    param.valueString = valueString;
    param.isAuto = isAuto;
    param.autoID = autoID;
    param.paramType = paramType;
    param.defaultData = defaultData;
    param.minValue = minData;
    param.maxValue = maxData;
    params.push_back(param);
    return param;
}

} // namespace Facet
