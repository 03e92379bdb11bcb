// Tapes made in several threads at once are the tapes made one at a time:
// no handle and no thread sees another's files, plans or turbo tapes.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "program_tapes.h"

namespace {

struct Job {
    std::vector<InputFile> files;
    TapeChoice choice;
};

struct Made {
    Bytes wav;
    Bytes cas;
    std::vector<tl_block_info> blocks;
};

Made make(const Job& job)
{
    ApiTape tape(job.choice);
    Made made;
    if (tape.add(job.files).code != TL_OK) {
        return made;
    }
    made.wav = tape.wav();
    made.cas = tape.cas();
    tl_tape_facts facts{};
    tl_status status;
    if (tl_tape_facts_get(tape.tape, 0, &facts, &status) == TL_OK) {
        made.blocks.resize(facts.block_count);
        for (std::size_t i = 0; i < made.blocks.size(); ++i) {
            tl_tape_block(tape.tape, i, &made.blocks[i], &status);
        }
    }
    return made;
}

bool same(const Made& a, const Made& b)
{
    if (a.wav != b.wav || a.cas != b.cas || a.blocks.size() != b.blocks.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.blocks.size(); ++i) {
        if (a.blocks[i].first_frame != b.blocks[i].first_frame || a.blocks[i].bytes != b.blocks[i].bytes) {
            return false;
        }
    }
    return true;
}

TEST(Threads, TapesOfEachThreadAreTheOnesMadeOneAtATime)
{
    // Files of equal sizes with different bytes, under equal names: what a
    // shared cache or a shared record would mix up.
    std::vector<Job> jobs;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const InputFile bin{"game.bin", bin_image(0xA000, 0xA5FF, 0xA000, 1536, seed)};
        const InputFile next{"game.bin", bin_image(0xB000, 0xB1FF, 0xB000, 512, seed + 10)};
        jobs.push_back({{bin}, {1200, false, seed % 2 == 0, 0}});
        jobs.push_back({{bin}, {1200, true, false, seed % 2 == 0 ? 1 : 4}});
        jobs.push_back({{bin, next}, {2400, true, false, 0}});
        jobs.push_back({{bin, next}, {1200, true, false, 4}});
        jobs.push_back({{{"game.bas", bas_image(900 + seed)}}, {3600, true, seed % 2 == 1, 0}});
    }
    std::vector<Made> alone;
    for (const Job& job : jobs) {
        alone.push_back(make(job));
        ASSERT_FALSE(alone.back().wav.empty());
    }

    constexpr int thread_count = 6;
    std::atomic<int> differences{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t n = 0; n < jobs.size(); ++n) {
                // Each thread in its own order.
                const std::size_t j = (n * 7 + static_cast<std::size_t>(t) * 3) % jobs.size();
                if (!same(make(jobs[j]), alone[j])) {
                    ++differences;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(differences.load(), 0);
}

}  // namespace
