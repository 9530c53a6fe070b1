// The reference host's object model in one include: geometry, objects, maps,
// views and the application.
#pragma once

#include "refhost/App.h"
#include "refhost/Geometry.h"
#include "refhost/Map.h"
#include "refhost/Objects.h"
#include "refhost/View.h"
