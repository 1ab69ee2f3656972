// The Ogg page checksum: CRC-32, polynomial 04C11DB7, most significant bit
// first, initial value 0, no final inversion.
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t OggCrc(const uint8_t* data, size_t size, uint32_t crc = 0);
