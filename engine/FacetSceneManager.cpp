#include "FacetSceneManager.h"

namespace Facet {

SceneManager::SceneManager() {}

SceneManager::~SceneManager() {}

void SceneManager::UpdateVirtual() {}

void SceneManager::Update() {}

} // namespace Facet
