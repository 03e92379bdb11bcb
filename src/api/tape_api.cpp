// The tape part of the public API: a handle made from the caller's choices
// and files, planned once and rendered as often as asked. Every call that
// touches the engine goes through engine_call, and every run is rebuilt
// from the handle (api/tape_run.h).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "api/engine_call.h"
#include "api/tape_run.h"
#include "core/errors.h"
#include "core/file_names.h"
#include "core/program_state.h"
#include "decode/report.h"
#include "signal/sample_sink.h"
#include "signal/wav_header.h"
#include "tape/input_image.h"
#include "tonelux/tonelux.h"

namespace {

constexpr int valid_speeds[] = {1200, 2400, 3600};

bool one_of_speeds(int baud)
{
    for (const int speed : valid_speeds) {
        if (baud == speed) {
            return true;
        }
    }
    return false;
}

// A tape with no file, or a multi-file tape of one, is no tape yet.
void refuse_unplannable(const tl_tape& tape)
{
    if (tape.files.empty()) {
        fail_with_detail(error_insufficient_information, " the tape has no file yet\n");
    }
    if (tape.options.multi != 0 && tape.files.size() < 2) {
        fail_with_detail(error_insufficient_information, " a multi-file tape needs two files or more (one: multi=0)\n");
    }
}

// The refusal of a choice, or 0.
int refuse_options(const tl_tape_options* options, tl_status* status)
{
    // The checks run in order and the first bad choice is the one reported. When all pass, the
    // function returns before set_status, so the status stays as the caller set it.
    char detail[128] = "";
    if (options == nullptr) {
        std::snprintf(detail, sizeof detail, " no options given\n");
    } else if (!one_of_speeds(options->baud)) {
        std::snprintf(detail, sizeof detail, " baud=%d: not one of 1200, 2400 or 3600 (baud)\n", options->baud);
    } else if (options->wide != 0 && options->wide != 1) {
        std::snprintf(detail, sizeof detail, " wide=%d: not one of 0 (8-bit) or 1 (16-bit)\n", options->wide);
    } else if (options->inverted != 0 && options->inverted != 1) {
        std::snprintf(detail, sizeof detail, " inverted=%d: not one of 0 (normal) or 1 (inverted)\n",
                      options->inverted);
    } else if (options->turbo_level < 0 || options->turbo_level > 4) {
        std::snprintf(detail, sizeof detail, " turbo_level=%d: not one of 0 (a standard tape), 1, 2, 3 or 4\n",
                      options->turbo_level);
    } else if (options->multi != 0 && options->multi != 1) {
        std::snprintf(detail, sizeof detail, " multi=%d: not one of 0 (by the number of files) or 1 (multi-file)\n",
                      options->multi);
    } else {
        return 0;
    }
    // Missing options are a wrong parameter; a choice out of range is a wrong value.
    const int code = options == nullptr ? TL_ERROR_INCORRECT_PARAMETER : TL_ERROR_INCORRECT_VALUE;
    set_status(status, code, detail);
    return code;
}

// The name check of the command line for a name that goes onto a tape.
void check_name(const char* name)
{
    if (name == nullptr) {
        fail_with_detail(error_incorrect_parameter, " a file needs a name (NULL given)\n");
    }
    // TapeRun copies the paths of a multi-file tape into slots of max_path_size bytes, terminator
    // included, so a name of exactly that length is already too long.
    if (std::strlen(name) >= max_path_size) {
        fail_with_detail(error_incorrect_parameter, " %.60s...: %s\n", name, "the path is too long");
    }
    if (const char* reason = name_refusal(path_file_name(name))) {
        fail_with_detail(error_incorrect_parameter, " %s: %s\n", name, reason);
    }
}

// Only A to Z are changed, whatever the locale: GAME.Bas becomes game.bas, and bytes outside that
// range stay as they are.
std::string lower_cased_file_name(const char* path)
{
    std::string name = path_file_name(path);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name;
}

// The refusal is thrown, so this belongs inside engine_call, which turns it into a code.
void require_tape(const tl_tape* tape)
{
    if (tape == nullptr) {
        fail_with_detail(error_incorrect_parameter, " no tape given (NULL)\n");
    }
}

// Inside an engine call: the tape's plan, made when it is not yet.
void plan(tl_tape* tape)
{
    require_tape(tape);
    // A plan holds until tl_tape_add_file puts an empty layout in its place.
    if (tape->layout.planned) {
        return;
    }
    refuse_unplannable(*tape);
    const std::vector<TapeFileView> views = tape_file_views(*tape);
    // Filled as a local and moved into the tape at the very end: a failure on the way leaves the
    // tape unplanned, and the next call tries again.
    TapeLayout layout;
    bool wide_already = false;
    {
        // Runs share the thread's program state, and each constructor resets it. All that is
        // wanted from this run must therefore be read before the wide one is made.
        TapeRun run(tape->options, views, false);
        layout.facts[0] = run.facts();
        wide_already = layout.facts[0].bits == 16;
        layout.files = run.file_infos();
        run.lay_out(layout);
    }
    // A tape that is 16-bit by its own options has one form only, so both entries get the same
    // facts and no second run is needed.
    if (wide_already) {
        layout.facts[1] = layout.facts[0];
    } else {
        try {
            TapeRun wide(tape->options, views, true);
            layout.facts[1] = wide.facts();
        } catch (const EngineFailure& refusal) {
            // A refusal of the 16-bit form does not spoil the plan, as the tape's own form has
            // already passed. It is kept for planned_facts to throw when that form is asked for.
            layout.wide_refusal = refusal;
        }
    }
    // facts() leaves the block count at zero, since the blocks are known only after lay_out. Both
    // forms carry the same blocks.
    layout.facts[0].block_count = layout.blocks.size();
    layout.facts[1].block_count = layout.blocks.size();
    layout.planned = true;
    tape->layout = std::move(layout);
}

// Inside an engine call, after plan(): the facts of the form asked for.
const tl_tape_facts& planned_facts(const tl_tape* tape, int wide_form)
{
    // Entry 0 is the form the tape's options give, which may itself be 16-bit; entry 1 has facts
    // only when no refusal was kept.
    if (wide_form != 0 && tape->layout.wide_refusal) {
        throw *tape->layout.wide_refusal;
    }
    return tape->layout.facts[wide_form != 0 ? 1 : 0];
}

// The render's way out: the bytes of the part asked for (the whole WAV or
// its samples), gathered into chunks for the caller's function.
class RenderOutput {
public:
    // The range is half-open and counted from the first byte of the WAV, header included.
    RenderOutput(tl_write_fn write, void* context, std::uint64_t from, std::uint64_t to)
        : write_(write), context_(context), from_(from), to_(to)
    {
        // take() flushes before the buffer would pass chunk_size, so this one reservation lasts
        // for the whole render.
        buffer_.reserve(chunk_size);
    }

    // The sink takes a plain function and a context pointer; the context is the RenderOutput
    // itself.
    static int take(void* self, const std::uint8_t* bytes, std::size_t count)
    {
        return static_cast<RenderOutput*>(self)->take(bytes, count);
    }

    // Hands on what is gathered; 0 when the caller took it.
    int flush()
    {
        if (refused_) {
            return 1;
        }
        // An empty buffer makes no call, so the caller's function is not handed a chunk of zero
        // bytes from here.
        if (!buffer_.empty() && write_(context_, buffer_.data(), buffer_.size()) != 0) {
            refused_ = true;
        }
        buffer_.clear();
        return refused_ ? 1 : 0;
    }

private:
    static constexpr std::size_t chunk_size = 1 << 16;

    // Cuts each piece to the range by its place in the WAV. With from_ 50 and to_ 1000, a piece of
    // 30 bytes at 40 gives start 40, first 50 and last 70: its first 10 bytes are skipped and 20
    // are kept.
    int take(const std::uint8_t* bytes, std::size_t count)
    {
        // The part outside [from, to) is not passed on.
        const std::uint64_t start = at_;
        at_ += count;
        const std::uint64_t first = start < from_ ? from_ : start;
        const std::uint64_t last = at_ < to_ ? at_ : to_;
        // A piece wholly outside the range counts as taken, so the engine goes on; after a refusal
        // every later piece is refused too.
        if (refused_ || first >= last) {
            return refused_ ? refuse() : 0;
        }
        const std::uint8_t* part = bytes + (first - start);
        const auto length = static_cast<std::size_t>(last - first);
        // What was gathered earlier must go out first, or the bytes would reach the caller out of
        // order.
        if (buffer_.size() + length > chunk_size && flush() != 0) {
            return refuse();
        }
        // A piece this large goes straight to the caller without a copy. The buffer is empty here:
        // had it held even one byte, the sum above would have passed chunk_size and flushed it.
        if (length >= chunk_size) {
            if (write_(context_, part, length) != 0) {
                refused_ = true;
                return refuse();
            }
            return 0;
        }
        buffer_.insert(buffer_.end(), part, part + length);
        return 0;
    }

    // The caller's function said no: the write error names no reason of
    // the system's (errno is not the library's to report).
    static int refuse()
    {
        errno = 0;
        return 1;
    }

    tl_write_fn write_;
    void* context_;
    std::uint64_t from_;
    std::uint64_t to_;
    // Counts all bytes the engine has sent, including those outside the range; the cut in take()
    // depends on it.
    std::uint64_t at_ = 0;
    // Once set it stays set, and the caller's function is not called again.
    bool refused_ = false;
    std::vector<std::uint8_t> buffer_;
};

// Rebuilds the run from the tape's files and options and does not read the stored layout, so a
// tape can be rendered without being planned. It throws on failure and must run inside
// engine_call.
int render(tl_tape* tape, int wide_form, int with_header, tl_write_fn write, void* context)
{
    require_tape(tape);
    if (write == nullptr) {
        fail_with_detail(error_incorrect_parameter, " no write function given (NULL)\n");
    }
    // Checked here as well as in plan(), since a render may come first; TapeRun reads the first
    // file without asking whether there is one.
    refuse_unplannable(*tape);
    const std::vector<TapeFileView> views = tape_file_views(*tape);
    TapeRun run(tape->options, views, wide_form != 0);
    const tl_tape_facts facts = run.facts();
    // Without the header the range starts right after it and ends with the last sample, so
    // whatever else wav_bytes counts beyond the samples is left out too.
    const std::uint64_t from = with_header != 0 ? 0 : wav_header_size;
    const std::uint64_t to = with_header != 0 ? facts.wav_bytes : wav_header_size + facts.data_bytes;
    RenderOutput output(write, context, from, to);
    // The sink holds a pointer to `output`, which must live until run.write() is done.
    sink_to_writer(RenderOutput::take, nullptr, &output);
    run.write();
    // The last chunk is usually still in the buffer, so without this the end of the WAV would be
    // lost. It also reports a refusal from earlier in the render.
    if (output.flush() != 0) {
        fail_with_detail(error_write_output, " %s: the write failed\n", program.run.wav_path);
    }
    return 0;
}

// The target of into_memory; `filled` never passes `size`.
struct MemoryImage {
    std::uint8_t* data;
    std::size_t size;
    std::size_t filled;
};

int into_memory(void* context, const std::uint8_t* bytes, std::size_t count)
{
    auto* image = static_cast<MemoryImage*>(context);
    // Compared by subtraction, because filled + count could overflow. Anything but 0 tells
    // RenderOutput that the bytes were refused.
    if (count > image->size - image->filled) {
        return 1;
    }
    std::memcpy(image->data + image->filled, bytes, count);
    image->filled += count;
    return 0;
}

// Called before the engine call starts, so that after any failure, a nested call's refusal
// included, the caller finds a null pointer and size 0.
void empty(tl_buffer* buffer)
{
    if (buffer != nullptr) {
        buffer->data = nullptr;
        buffer->size = 0;
    }
}

}  // namespace

extern "C" {

void tl_tape_options_default(tl_tape_options* options)
{
    if (options == nullptr) {
        return;
    }
    options->baud = 1200;
    options->wide = 0;
    options->inverted = 0;
    options->turbo_level = 0;
    options->multi = 0;
}

// Works outside engine_call because it does not touch the thread's record. Once `tape` is known to
// be given, every failure leaves a null handle in it.
int tl_tape_create(const tl_tape_options* options, tl_tape** tape, tl_status* status)
{
    set_status(status, TL_OK, "");
    if (tape == nullptr) {
        set_status(status, TL_ERROR_INCORRECT_PARAMETER, " no place for the tape given (NULL)\n");
        return TL_ERROR_INCORRECT_PARAMETER;
    }
    *tape = nullptr;
    if (const int refusal = refuse_options(options, status)) {
        return refusal;
    }
    // The nothrow form gives null instead of an exception, which must not leave through the C
    // interface.
    auto* made = new (std::nothrow) tl_tape{};
    if (made == nullptr) {
        set_status(status, TL_ERROR_OUTPUT_BUFFER_MEMORY, " out of memory\n");
        return TL_ERROR_OUTPUT_BUFFER_MEMORY;
    }
    made->options = *options;
    *tape = made;
    return TL_OK;
}

// Null is accepted, as delete ignores it. Buffers from tl_tape_wav and tl_tape_cas are separate
// blocks and outlive the tape.
void tl_tape_destroy(tl_tape* tape)
{
    delete tape;
}

// The tape changes only after every check has passed, so a refused file leaves it and its plan as
// they were. refuse_unplannable is not asked here: a multi-file tape has to pass through holding
// one file.
int tl_tape_add_file(tl_tape* tape, const char* name, const uint8_t* bytes, size_t size, tl_status* status)
{
    return engine_call(status, [&] {
        require_tape(tape);
        check_name(name);
        // Null with size 0 is let through to the check below as an empty file.
        if (bytes == nullptr && size != 0) {
            fail_with_detail(error_incorrect_parameter, " %s: no bytes given (NULL)\n", name);
        }
        if (tape->files.size() >= static_cast<std::size_t>(max_file_count)) {
            fail_with_detail(error_incorrect_parameter, " %s: a tape holds at most %d files\n", name,
                               max_file_count);
        }
        // The view below borrows this string's characters, so it must live until the check is
        // over.
        const std::string lowered = lower_cased_file_name(name);
        std::vector<TapeFileView> views = tape_file_views(*tape);
        // Gives the view of an empty file a real address instead of null.
        static const std::uint8_t no_bytes[1] = {0};
        views.push_back({name, lowered.c_str(), bytes != nullptr ? bytes : no_bytes, size});
        // The whole list is checked with the new file, as the program
        // checks the command line's list, before the tape takes it.
        { TapeRun check(tape->options, views, false); }
        // The bytes are copied, so the caller may release its own once the call returns.
        tape->files.push_back({name, lowered, std::vector<std::uint8_t>(bytes, bytes + size)});
        // The old plan describes a shorter list; the next call that needs one plans anew.
        tape->layout = TapeLayout{};
        return 0;
    });
}

const char* tl_kind_name(int kind)
{
    // The plain file kinds sit in format_names one place below their number. An unknown number
    // gives an empty string, not null.
    switch (kind) {
    case TL_KIND_BAS:
    case TL_KIND_BIN:
    case TL_KIND_ROM:
    case TL_KIND_ASC:
    case TL_KIND_CAS: return format_names[kind - 1];
    case TL_KIND_LOADER: return kind_text(DecodedKind::loader);
    case TL_KIND_CUSTOM: return kind_text(DecodedKind::custom);
    case TL_KIND_BROKEN: return kind_text(DecodedKind::broken);
    default: return "";
    }
}

// Calling this is optional, as the calls that need a plan make it themselves; it lets a caller
// learn of a refusal early.
int tl_tape_plan(tl_tape* tape, tl_status* status)
{
    return engine_call(status, [&] {
        plan(tape);
        return 0;
    });
}

int tl_tape_facts_get(tl_tape* tape, int wide_form, tl_tape_facts* facts, tl_status* status)
{
    return engine_call(status, [&] {
        // Planning comes before the pointer check, so a tape that cannot be planned is reported
        // first.
        plan(tape);
        if (facts == nullptr) {
            fail_with_detail(error_incorrect_parameter, " no place for the facts given (NULL)\n");
        }
        *facts = planned_facts(tape, wide_form);
        return 0;
    });
}

int tl_tape_file(tl_tape* tape, size_t index, tl_file_info* info, tl_status* status)
{
    return engine_call(status, [&] {
        plan(tape);
        if (info == nullptr) {
            fail_with_detail(error_incorrect_parameter, " no place for the file's facts given (NULL)\n");
        }
        // Files are numbered in the order they were added; an index equal to the count is already
        // out.
        if (index >= tape->layout.files.size()) {
            fail_with_detail(error_incorrect_parameter, " file %zu: the tape holds %zu (numbered from 0)\n", index,
                               tape->layout.files.size());
        }
        *info = tape->layout.files[index];
        return 0;
    });
}

int tl_tape_block(tl_tape* tape, size_t index, tl_block_info* info, tl_status* status)
{
    return engine_call(status, [&] {
        plan(tape);
        if (info == nullptr) {
            fail_with_detail(error_incorrect_parameter, " no place for the block's facts given (NULL)\n");
        }
        const TapeLayout& layout = tape->layout;
        if (index >= layout.blocks.size()) {
            fail_with_detail(error_incorrect_parameter, " block %zu: the tape holds %zu (numbered from 0)\n", index,
                               layout.blocks.size());
        }
        const TapeBlockFacts& block = layout.blocks[index];
        info->long_leader = block.long_leader ? 1 : 0;
        info->bytes = block.bytes;
        info->first_frame = block.first_frame;
        info->frames = block.frames;
        // The blocks were laid out in the tape's own form, so entry 0 has the matching rate: 22050
        // frames at 44100 a second give 0.5. A block's frames reach to the start of the next
        // block, or to the end of the tape.
        info->seconds = static_cast<double>(block.frames) / layout.facts[0].sample_rate;
        return 0;
    });
}

int tl_tape_render(tl_tape* tape, int wide_form, int with_header, tl_write_fn write, void* context,
                   tl_status* status)
{
    // While the render runs, `write` may not call back into the engine on the same thread:
    // engine_call refuses that as nested.
    return engine_call(status, [&] { return render(tape, wide_form, with_header, write, context); });
}

int tl_tape_wav(tl_tape* tape, int wide_form, tl_buffer* wav, tl_status* status)
{
    empty(wav);
    return engine_call(status, [&] {
        plan(tape);
        if (wav == nullptr) {
            fail_with_detail(error_incorrect_parameter, " no buffer given (NULL)\n");
        }
        const std::uint64_t size = planned_facts(tape, wide_form).wav_bytes;
        // Matters where size_t is narrower than 64 bits; the cast below would then cut the size.
        if (size > SIZE_MAX) {
            fail_with_detail(error_output_buffer_memory, " %llu bytes: more than this system can hold\n",
                               static_cast<unsigned long long>(size));
        }
        MemoryImage image{static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size))),
                          static_cast<std::size_t>(size), 0};
        if (image.data == nullptr) {
            fail_with_detail(error_output_buffer_memory, " %llu bytes for the WAV\n",
                               static_cast<unsigned long long>(size));
        }
        // The malloc block has no owner that would free it on a throw, so every exception is
        // caught, the block released and the exception passed on to engine_call.
        try {
            render(tape, wide_form, 1, into_memory, &image);
        } catch (...) {
            std::free(image.data);
            throw;
        }
        // Set only after a full render; from here the block is the caller's.
        wav->data = image.data;
        wav->size = image.filled;
        return 0;
    });
}

int tl_tape_cas(tl_tape* tape, tl_buffer* cas, tl_status* status)
{
    empty(cas);
    return engine_call(status, [&] {
        plan(tape);
        if (cas == nullptr) {
            fail_with_detail(error_incorrect_parameter, " no buffer given (NULL)\n");
        }
        const std::vector<std::uint8_t>& image = tape->layout.cas;
        // malloc(0) may return null, which would look like running out of memory. Asking for one
        // byte means success always gives a pointer, even with size 0.
        auto* data = static_cast<std::uint8_t*>(std::malloc(image.empty() ? 1 : image.size()));
        if (data == nullptr) {
            fail_with_detail(error_output_buffer_memory, " %zu bytes for the CAS\n", image.size());
        }
        // An empty vector's data() may be null, which memcpy does not allow even for zero bytes.
        if (!image.empty()) {
            std::memcpy(data, image.data(), image.size());
        }
        cas->data = data;
        cas->size = image.size();
        return 0;
    });
}

// With no status to fill, null, a tape without files and a refused plan all give an empty string,
// as does a first block that stands for no command.
const char* tl_tape_load_command(tl_tape* tape)
{
    if (tape == nullptr || tape->files.empty()) {
        return "";
    }
    // Goes through tl_tape_plan, not plan(), because this function is outside engine_call and a
    // thrown refusal would escape. Inside a callback, a tape not yet planned therefore gives an
    // empty string.
    if (!tape->layout.planned && tl_tape_plan(tape, nullptr) != TL_OK) {
        return "";
    }
    return tape->layout.load_command;
}

}  // extern "C"
