#pragma once

// The handshake key shared by the simulated monitors and the tests. It is a test value
// only: the key of real monitors comes from the configuration, never from the sources.
#include <cstdint>

namespace sim {
inline constexpr uint32_t kTestKey[4] = {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u};
}
