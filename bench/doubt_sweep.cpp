// Sweeps the degradations at and beyond their tolerances over many seeds
// and counts, per row, the decodings that came back exact, those whose
// wrong bytes all lie among the offsets reported in doubt, and those with
// a wrong byte outside them, and of those the ones where no file was in
// doubt at all (a wrong file called right). Usage:
// doubt_sweep [seeds] [threads] [row name part] [first seed]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/doubt_sweep.h"

int main(int argc, char** argv)
{
    const unsigned seeds = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 200;
    const unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 4;
    const char* only = argc > 3 ? argv[3] : "";
    const unsigned first = argc > 4 ? static_cast<unsigned>(std::atoi(argv[4])) : 0;
    unsigned total_wrong = 0;
    for (const SweepRow& row : sweep_rows()) {
        if (std::strstr(row.name, only) == nullptr) {
            continue;
        }
        sweep_source(row.source);
        std::atomic<unsigned> next{0};
        std::vector<SweepResult> results(seeds);
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                for (unsigned s = next++; s < seeds; s = next++) {
                    results[s] = sweep_one(row, first + s);
                }
            });
        }
        for (std::thread& t : pool) t.join();
        unsigned counts[3] = {0, 0, 0};
        unsigned called_right = 0;
        std::string wrong;
        for (unsigned s = 0; s < seeds; ++s) {
            ++counts[static_cast<int>(results[s].outcome)];
            called_right += results[s].called_right ? 1 : 0;
            if (results[s].outcome == SweepOutcome::wrong_outside_doubt && wrong.size() < 600) {
                wrong += "    seed " + std::to_string(first + s) + (results[s].called_right ? " (called right):" : ":") +
                         results[s].summary + "\n";
            }
        }
        total_wrong += counts[2];
        std::printf("%-28s %4u seeds: %4u exact, %4u in doubt and covered, %4u wrong outside the doubt"
                    " (%u of them called right)\n%s",
                    row.name, seeds, counts[0], counts[1], counts[2], called_right, wrong.c_str());
        std::fflush(stdout);
    }
    return total_wrong == 0 ? 0 : 1;
}
