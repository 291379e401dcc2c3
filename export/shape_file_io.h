#pragma once
// File access for shapelib with a write-back buffer. The shapefile writers
// append records one small write at a time and seek to where they already
// are before each; through plain stdio every such seek empties the buffer
// and costs system calls. These hooks keep appended bytes in one buffer
// until a read, a seek elsewhere or the close needs them on disk.

#include <shapefil.h>

// The hooks to hand to SHPCreateLL / DBFCreateLL. Shapelib's messages go to
// the program's debug output.
SAHooks* KFX_ShapeFileHooks();
