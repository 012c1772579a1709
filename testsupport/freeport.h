#pragma once

// A UDP port of 127.0.0.1 that nothing uses now (the system picks it).
int freeUdpPort();
