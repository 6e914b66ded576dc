/*
 * Holds two GLSL shader pairs and a material library that names them, and writes all five into a
 * subfolder of a test folder. The shaders use the built-in fixed-function uniforms of the first
 * light source, so a scene sets that light through the usual GL light state. The library refers to
 * the shader files by their bare names, so they must lie in the same subfolder as lighting.mat.
 */
#include "LightingShaders.h"

#include "TestFolder.h"

namespace FacetTest {

namespace {

// Passes the eye-space position and normal on, so the light is worked out per fragment.
const char* const kLitVert = R"(varying vec3 eyePosition;
varying vec3 eyeNormal;
void main() {
    eyePosition = vec3(gl_ModelViewMatrix * gl_Vertex);
    eyeNormal = gl_NormalMatrix * gl_Normal;
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
)";
// The attenuation is 1 / (c + l·d + q·d²): with c = 1, l = 0, q = 0.01 and d = 10 it gives 1/2.
// Without the max, a light behind the surface would give negative colour.
const char* const kLitFrag = R"(varying vec3 eyePosition;
varying vec3 eyeNormal;
void main() {
    vec3 toLight = gl_LightSource[0].position.xyz - eyePosition;
    float d = length(toLight);
    float attenuation = 1.0 / (gl_LightSource[0].constantAttenuation +
                               gl_LightSource[0].linearAttenuation * d +
                               gl_LightSource[0].quadraticAttenuation * d * d);
    float lambert = max(dot(normalize(eyeNormal), toLight / d), 0.0);
    gl_FragColor = vec4(gl_Color.rgb * gl_LightSource[0].diffuse.rgb * lambert * attenuation, 1.0);
}
)";

// The shadow coordinate is the model-space vertex taken through modelMatrix and then
// shadowMatrix0.
const char* const kShadowVert = R"(uniform mat4 modelMatrix;
uniform mat4 shadowMatrix0;
varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec4 shadowCoord;
void main() {
    eyePosition = vec3(gl_ModelViewMatrix * gl_Vertex);
    eyeNormal = gl_NormalMatrix * gl_Normal;
    shadowCoord = shadowMatrix0 * (modelMatrix * gl_Vertex);
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
)";
// After the divide by w, a depth past the map's value by more than the 0.002 bias gets 0.2 of the
// light. This shader applies no attenuation.
const char* const kShadowFrag = R"(uniform sampler2D shadowMap0;
varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec4 shadowCoord;
void main() {
    vec3 toLight = normalize(gl_LightSource[0].position.xyz - eyePosition);
    float lambert = max(dot(normalize(eyeNormal), toLight), 0.0);
    vec3 coord = shadowCoord.xyz / shadowCoord.w;
    float lit = texture2D(shadowMap0, coord.xy).r + 0.002 < coord.z ? 0.2 : 1.0;
    gl_FragColor = vec4(gl_Color.rgb * gl_LightSource[0].diffuse.rgb * lambert * lit, 1.0);
}
)";

// Each material uses the shader of the same name.
const char* const kMaterials = R"(<library>
  <shaders>
    <shader type="glsl" name="Lit" numAreaLights="1">
      <vp source="lit.vert"/>
      <fp source="lit.frag"/>
    </shader>
    <shader type="glsl" name="Shadowed" numSpotLights="1">
      <vp source="shadow.vert"/>
      <fp source="shadow.frag"/>
    </shader>
  </shaders>
  <materials>
    <material name="Lit"><shader name="Lit"/></material>
    <material name="Shadowed"><shader name="Shadowed"/></material>
  </materials>
</library>
)";

} // namespace

// Paths are formed by joining the subfolder and the file name with a slash.
void writeLightingShaders(const TestFolder& folder, const std::string& subfolder) {
    folder.writeFile(subfolder + "/lit.vert", kLitVert);
    folder.writeFile(subfolder + "/lit.frag", kLitFrag);
    folder.writeFile(subfolder + "/shadow.vert", kShadowVert);
    folder.writeFile(subfolder + "/shadow.frag", kShadowFrag);
    folder.writeFile(subfolder + "/lighting.mat", kMaterials);
}

} // namespace FacetTest
