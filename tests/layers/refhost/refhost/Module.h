// The reference host reaching into the module: the layer check must reject it.
#pragma once

#include "plugin/Plugin.h"
