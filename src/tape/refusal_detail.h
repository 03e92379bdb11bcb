// Why an input was refused, in words for the detail line under the error
// message: the sizes and the limit, the line of a bad line end, the BIN
// header's conflicting words. Pure: the code and the image in, text out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the reason for refusal `code` of `image` into `out` (without the
// file's name and without a line break); empty when the code has no
// reason to give. `payload_address` is the one the check used (0: the
// image goes to its own addresses).
void describe_refusal(int code, const std::uint8_t* image, std::size_t size, std::uint16_t payload_address, char* out,
                      std::size_t out_size);

// The reason on the detail line of a refusal: the check's own words when
// it gave them (the memory limits word a whole sentence, whose final line
// break is dropped here), else describe_refusal's.
void refusal_reason(int code, const std::uint8_t* image, std::size_t size, std::uint16_t payload_address,
                    const std::string& check_words, char* out, std::size_t out_size);
