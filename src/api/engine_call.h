// One call of the public API into the engine. The engine works on the
// calling thread's record (core/program_state.h); a call starts it afresh
// from the handle's own data and leaves nothing in it, so no state passes
// from one call to the next except through the handles. A failure inside
// the engine arrives here as an EngineFailure and leaves as the returned
// code and the status's detail text.
#pragma once

#include <exception>
#include <new>
#include <utility>

#include "core/errors.h"
#include "tonelux/tonelux.h"

// Fills `status` (when given) with `code` and `detail`.
void set_status(tl_status* status, int code, const char* detail);

// The call is refused with this text when it comes from inside a callback
// of another call on the same thread (a render's write function): the
// thread's record is in use by the outer call.
extern const char nested_call_detail[];

class EngineCall {
public:
    // Puts the thread's record back to its state at start-up; `nested()`
    // tells whether another call of this thread is still running.
    EngineCall();
    ~EngineCall();
    EngineCall(const EngineCall&) = delete;
    EngineCall& operator=(const EngineCall&) = delete;
    bool nested() const { return nested_; }

private:
    bool nested_;
};

// Runs `body` as one engine call: 0 and an empty status when it returns,
// else the code and detail of its failure (4, "out of memory", when memory
// ran out). `body` may also return a nonzero code itself, with
// set_status already called.
template <class Body>
int engine_call(tl_status* status, Body&& body)
{
    EngineCall call;
    if (call.nested()) {
        set_status(status, TL_ERROR_INCORRECT_PARAMETER, nested_call_detail);
        return TL_ERROR_INCORRECT_PARAMETER;
    }
    try {
        set_status(status, TL_OK, "");
        return std::forward<Body>(body)();
    } catch (const EngineFailure& failure) {
        set_status(status, failure.code(), failure.detail().c_str());
        return failure.code();
    } catch (const std::bad_alloc&) {
        set_status(status, TL_ERROR_OUTPUT_BUFFER_MEMORY, " out of memory\n");
        return TL_ERROR_OUTPUT_BUFFER_MEMORY;
    }
}
