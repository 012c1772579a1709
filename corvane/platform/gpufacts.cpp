/*
 * Maps an OpenGL version, folded into major*10+minor, onto capability thresholds: 4.4 gives 44,
 * hence 0xb000.
 */
#include "gpufacts.h"

uint32_t featureLevelForOpenGL(int major, int minor)
{
    const int version = major * 10 + minor;
    if (version >= 45)
        return 0xb100;
    if (version >= 33)
        return 0xb000;
    if (version >= 30)
        return 0xa000;
    return 0x9300;
}
