#include "FacetModuleStamp.h"

// Exported by the programs that host the physics modules; the value is never used.
extern "C" const int FACET_MODULE_STAMP = 1;
