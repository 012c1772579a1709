#pragma once

// Exact repacking of YUV pictures between layouts of the same size:
// NV12, YUV420P or YUY2 into NV12 or YUV420P. Luma is copied; 4:2:0 chroma
// is copied, YUY2's 4:2:2 chroma becomes 4:2:0 by averaging each pair of
// rows (rounded up).

#include <vceruntime/amfdata.h>

namespace vcert {

bool canRepack(amf::AMF_SURFACE_FORMAT from, amf::AMF_SURFACE_FORMAT to);
// Both surfaces have the same size; false when the formats are not covered.
bool repackYuv(amf::AMFSurface *from, amf::AMFSurface *to);

} // namespace vcert
