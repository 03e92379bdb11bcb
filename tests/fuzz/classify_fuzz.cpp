// Loading and classification of one input image: the steps that decide
// whether the program takes a file and as what, before anything is
// written. Threat model: the image is any bytes at all, of any length; it
// reaches the program as an input handed over in memory, through the same
// loading as a file. Every outcome must be one of the refusals the program
// has or an accepted kind whose tape plan can be computed.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "fuzz_harness.h"
#include "loaders/loader_images.h"
#include "multi/file_plan.h"
#include "core/errors.h"
#include "core/memory_inputs.h"
#include "core/resources.h"
#include "signal/signal_params.h"
#include "tape/cartridge.h"
#include "tape/cas_image.h"
#include "tape/cas_tape.h"
#include "tape/input_image.h"
#include "tape/single_plan.h"
#include "tape/tape_plan.h"
#include "core/program_state.h"

namespace {

constexpr char input_name[] = "game.bin";

void load_and_classify(void*)
{
    load_input(input_name);
    const std::uint8_t* image = program.slots.input_buffer;
    const std::size_t size = program.slots.input_buffer_size;
    if (size < min_input_size || (size > max_input_size && !is_cas_image(image, size))) {
        fuzz_invariant_failed("load_input accepted a size outside 5..33000 for a file that is no CAS image",
                              min_input_size, static_cast<long>(size));
    }

    // The single-file decision, as encode_single makes it.
    TapeFileType type = tape_type_none;
    int refusal = classify_image(image, size, &type);
    if (refusal == 0 && type == tape_type_bin) {
        refusal = check_bin_image(image, size, bin_stub_payload_address);
    }
    if (refusal == 0 && type == tape_type_rom) {
        refusal = check_cartridge_image(image, static_cast<std::uint32_t>(size));
    }
    if (refusal == 0 && type == tape_type_cas) {
        refusal = check_cas_image(image, size);
    }
    if (refusal == 0) {
        if ((type < tape_type_bas || type > tape_type_asc) && type != tape_type_cas) {
            fuzz_invariant_failed("accepted image without a kind", tape_type_bas, type);
        }
        for (const UnitSamples& units :
             {unit_samples(SignalForm::eight_bit_1200), unit_samples(SignalForm::sixteen_bit_3600)}) {
            plan_data_size(image_tape_plan(type, image, size), units);
        }
    }

    // The multi-file decision, on both kinds of tape.
    if (size >= multi_min_input_size) {
        for (const bool loader_chain : {false, true}) {
            TapeFileType multi_type = tape_type_none;
            if (prescan_refusal(image, size, loader_chain, &multi_type) == 0) {
                const FilePlan plan = multi_type == tape_type_cas
                                          ? plan_cas_file(image, static_cast<std::uint32_t>(size))
                                          : plan_file(multi_type, static_cast<std::uint32_t>(size), loader_chain);
                multi_data_size(&plan, 1, unit_samples(SignalForm::eight_bit_1200));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_reset_state();
    const MemoryInput input{input_name, data, size};
    use_memory_inputs(&input, 1);
    const int code = fuzz_guarded(load_and_classify, nullptr);
    // A CAS image may be larger than an MSX file.
    const bool size_refused = size < min_input_size || (size > max_input_size && !is_cas_image(data, size));
    if (size_refused != (code == error_input_not_processable)) {
        fuzz_invariant_failed("loading: error 8 exactly for sizes outside 5..33000 (a CAS image: from 5)",
                              size_refused ? 8 : 0, code);
    }
    return 0;
}
