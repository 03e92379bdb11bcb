// --verify through the public API: the tape rendered as tonelux2 writes it,
// each byte fed to a verifier on its way, and the blocks read back
// compared with the blocks the tape format wrote in that same render.
#include "tonelux/tonelux.h"

#include <memory>
#include <new>
#include <string>

#include "api/engine_call.h"
#include "decode/tape_verify.h"
#include "decode/turbo_files.h"
#include "tape/tape_record.h"

namespace {

int feed_verifier(void* context, const uint8_t* bytes, size_t count)
{
    tape_verifier_feed(*static_cast<TapeVerifier*>(context), bytes, count);
    return 0;
}

// The record of the blocks written is the thread's; it is started before
// the render and stopped after it, however the render ends.
class RecordedRender {
public:
    RecordedRender()
    {
        tape_record_start();
        turbo_record_clear();
    }
    ~RecordedRender()
    {
        tape_record_stop();
        turbo_record_clear();
    }
    RecordedRender(const RecordedRender&) = delete;
    RecordedRender& operator=(const RecordedRender&) = delete;
};

}  // namespace

extern "C" int tl_tape_verify(tl_tape* tape, tl_status* status)
{
    if (tape == nullptr) {
        set_status(status, TL_ERROR_INCORRECT_PARAMETER, " no tape was given\n");
        return TL_ERROR_INCORRECT_PARAMETER;
    }
    std::unique_ptr<TapeVerifier> verifier;
    try {
        verifier = std::make_unique<TapeVerifier>();
    } catch (const std::bad_alloc&) {
        set_status(status, TL_ERROR_OUTPUT_BUFFER_MEMORY, " out of memory\n");
        return TL_ERROR_OUTPUT_BUFFER_MEMORY;
    }
    tape_verifier_begin(*verifier);
    // The render is a call of its own: this one enters the engine only
    // around it.
    std::string difference;
    {
        RecordedRender record;
        const int rendered = tl_tape_render(tape, 0, 1, feed_verifier, verifier.get(), status);
        if (rendered != 0) {
            return rendered;
        }
        const int compared = engine_call(status, [&] {
            difference = tape_verifier_finish(*verifier, tape_record_blocks(), turbo_recorded_blocks());
            return 0;
        });
        if (compared != 0) {
            return compared;
        }
    }
    if (!difference.empty()) {
        set_status(status, TL_ERROR_WRITE_OUTPUT, verify_failure_detail(difference).c_str());
        return TL_ERROR_WRITE_OUTPUT;
    }
    return 0;
}
