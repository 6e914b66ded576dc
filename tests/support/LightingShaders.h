// The lighting shaders of the scene-light tests and benchmark, with the material library that names
// them: "Lit", per-fragment diffuse light of the first light in eye space with its attenuation, times
// the entity's colour (no ambient part); "Shadowed", the same light as a spot light with a shadow map,
// where a point that lies behind what the map holds gets a fifth of the light.
#pragma once

#include <string>

namespace FacetTest {

class TestFolder;

// Writes lit.vert, lit.frag, shadow.vert, shadow.frag and lighting.mat into the folder's subfolder.
void writeLightingShaders(const TestFolder& folder, const std::string& subfolder);

} // namespace FacetTest
