#include "GLDriverPinning.h"
