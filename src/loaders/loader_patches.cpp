#include "loaders/loader_patches.h"

#include <cstring>

#include "loaders/loader_images.h"

std::uint8_t payload_checksum(const std::uint8_t* data, std::size_t count) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum = static_cast<std::uint8_t>(sum + data[i]);
    }
    return sum;
}

namespace {

// Z80 words are little-endian: low byte first.
void store_word(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

void patch_stub_header(std::uint8_t* image, std::uint16_t start_word, std::uint16_t end_word,
                       std::uint16_t exec_word, std::uint8_t checksum) {
    store_word(image + stub_start_word_offset, start_word);
    store_word(image + stub_end_word_offset, end_word);
    store_word(image + stub_exec_word_offset, exec_word);
    image[stub_checksum_offset] = checksum;
}

void patch_tape_name(std::uint8_t* image, std::size_t offset, const char* tape_name) {
    std::memcpy(image + offset, tape_name, tape_name_length);
}

// The part number is two characters: a digit and a blank up to "9 ", then
// two digits. A tape holds at most 16 parts, so the tens digit never
// passes '1' and the units digit never carries.
void advance_part_number(std::uint8_t* image, std::size_t offset) {
    std::uint8_t& first = image[offset];
    std::uint8_t& second = image[offset + 1];
    if (second == ' ') {
        if (first == '9') {
            first = '1';
            second = '0';
        } else {
            ++first;
        }
    } else {
        ++second;
    }
}
