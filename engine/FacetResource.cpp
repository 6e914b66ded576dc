/*
 * Defines the resource base: the constructor records the type, and the virtual destructor lets
 * derived resources be deleted through a base pointer.
 */
#include "FacetResource.h"

namespace Facet {

Resource::Resource(int type) : type(type) {}

Resource::~Resource() {}

} // namespace Facet
