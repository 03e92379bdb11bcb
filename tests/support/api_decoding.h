// What the tests of the public API compare: a recording decoded through the
// library and by the program (/d), each reduced to the same record.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "support/msx_images.h"

struct Decoding {
    int status = 0;              // the verdict, or the error
    std::string detail;          // the error's detail ("" for the verdict 23 of files in doubt)
    std::string report;          // the report as /d prints it, without colours
    std::map<std::string, Bytes> files;  // every file written, the CAS among them
};

// Through the library: the WAV's bytes fed in pieces of `chunk` bytes.
Decoding decode_with_api(const Bytes& wav, const std::string& name, std::size_t chunk);

// 16-bit samples (mono or stereo) fed in pieces of `chunk` frames: the WAV
// only says which.
Decoding decode_samples_with_api(const Bytes& wav16, const std::string& name, std::size_t chunk);

// `tonelux2 /d name` in a scratch directory holding the WAV alone.
Decoding decode_with_program(const Bytes& wav, const std::string& name);

// `tonelux2 args` in a scratch directory with `inputs` (name, bytes), the
// dialogue answered by `answers`; the WAV it leaves (`wav_name`).
Bytes encode_with_program(const std::vector<std::pair<std::string, Bytes>>& inputs,
                          const std::vector<std::string>& args, const std::string& answers,
                          const std::string& wav_name);
