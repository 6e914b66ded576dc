// The build stamp that ties the physics modules (Physics2D.so, Physics3D.so) to the program they were
// built with. A module takes the engine's classes from the program that loads it, so both must agree
// on every class layout. The program defines a symbol whose name carries a hash of the engine's headers
// and of the build settings, and each module's opener reads it: a module from another build needs a
// symbol of another name, and the dynamic loader refuses it ("undefined symbol: facetModuleStamp_...").
#pragma once

// Generated at build time: defines FACET_MODULE_STAMP as facetModuleStamp_<hash>.
#include "FacetModuleStampName.h"

extern "C" const int FACET_MODULE_STAMP;
