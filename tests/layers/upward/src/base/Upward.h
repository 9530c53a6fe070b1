// A base header reaching up into the toolkit: the layer check must reject it.
#pragma once

#include "ui/Forms.h"
