// The Windows build's langinfo.h: what it declares comes from PosixCompat.h.
#pragma once
#include "platform/win/PosixCompat.h"
