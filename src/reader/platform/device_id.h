#pragma once

#include <QString>
#include <cstdint>

// Eight upper-case hexadecimal digits, zero padded.
QString formatDeviceId(std::uint32_t serial);

// The computer's id for the service: the first 32-bit word of the root file system's id.
QString readDeviceId();
