/*
 * Builds small, repeatable file images and offers byte helpers to cut, join and sum them. The
 * patterns depend only on the arguments, so a test can make the same image twice and compare, and
 * 16-bit words are stored low byte first throughout.
 */
#include "support/msx_images.h"

#include <numeric>

Bytes bas_image(std::size_t size)
{
    Bytes image(size);
    if (size > 0) image[0] = 0xFF;
    for (std::size_t i = 1; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return image;
}

Bytes asc_image(std::size_t size)
{
    Bytes image;
    // The line is 20 characters and is repeated by position, so the cut can fall anywhere: size 25
    // gives one full line and "10 PR".
    const std::string line = "10 PRINT \"TONELUX\"\r\n";
    while (image.size() < size) image.push_back(static_cast<std::uint8_t>(line[image.size() % line.size()]));
    return image;
}

Bytes bin_image(std::uint16_t start, std::uint16_t end, std::uint16_t exec, std::size_t program_bytes, unsigned seed)
{
    Bytes image = {0xFE, static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(start >> 8),
                   static_cast<std::uint8_t>(end), static_cast<std::uint8_t>(end >> 8),
                   static_cast<std::uint8_t>(exec), static_cast<std::uint8_t>(exec >> 8)};
    // 13 is odd, so any 256 bytes in a row hold every value once; the seed only shifts where the
    // pattern starts.
    for (std::size_t i = 0; i < program_bytes; ++i) image.push_back(static_cast<std::uint8_t>(i * 13 + seed));
    return image;
}

Bytes rom_image(std::size_t size, std::uint16_t init)
{
    // The size must be at least 4, as the first four bytes of the pattern are overwritten.
    Bytes image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 29 + 5);
    image[0] = 'A';
    image[1] = 'B';
    image[2] = static_cast<std::uint8_t>(init);
    image[3] = static_cast<std::uint8_t>(init >> 8);
    return image;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count)
{
    // from + count must not pass the end of the bytes; nothing here checks it.
    return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + count));
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::uint8_t sum(const Bytes& bytes)
{
    // Added up as unsigned and cut to 8 bits at the end: 0xFF + 0x02 = 0x101 gives 0x01.
    return static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

Bytes address_header(std::uint16_t start, std::uint16_t end, std::uint16_t exec)
{
    return {static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(start >> 8),
            static_cast<std::uint8_t>(end),   static_cast<std::uint8_t>(end >> 8),
            static_cast<std::uint8_t>(exec),  static_cast<std::uint8_t>(exec >> 8)};
}

void put_word(Bytes& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

Bytes noise(std::size_t count, std::uint32_t seed)
{
    Bytes bytes(count);
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        // The byte comes from bits 16 to 23, since the low bits of such a sequence repeat after
        // very few steps.
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
}

Bytes far_repeat(std::size_t distance)
{
    Bytes block = noise(300, 99);
    Bytes bytes = block;
    // The block is 300 bytes, so the distance must be at least 300 or the subtraction wraps. For
    // 40000 the middle is 39700 bytes and the second copy starts at offset 40000.
    Bytes middle = noise(distance - block.size(), 5);
    bytes.insert(bytes.end(), middle.begin(), middle.end());
    bytes.insert(bytes.end(), block.begin(), block.end());
    return bytes;
}
