#include <gtest/gtest.h>

#include "core/file_names.h"
#include "run/command_line.h"

namespace {

TEST(NameCheck, LengthAndSecondCharacter)
{
    struct Row {
        const char* name;
        bool accepted;
    };
    for (const Row& r : {Row{"ab.bas", true}, Row{"a.bas", false}, Row{"abcdefgh.bas", true},
                         Row{"abcdefghi.bas", false}, Row{"a", false}, Row{"", false}, Row{"a0", true},
                         Row{"az", true}, Row{"a{", false}, Row{"a/b", false}, Row{"a\xe9", false},
                         Row{"-a.bas", true}}) {
        EXPECT_EQ(name_acceptable(r.name), r.accepted) << '"' << r.name << '"';
    }
}

TEST(NameStem, UpToTheFirstDotAtMostTheLimit)
{
    char out[16];
    name_stem("abcdefghij.b", 8, out);
    EXPECT_STREQ(out, "abcdefgh");
    name_stem("game.bas", 8, out);
    EXPECT_STREQ(out, "game");
    name_stem("a.b.c", 8, out);
    EXPECT_STREQ(out, "a");
}

}  // namespace
