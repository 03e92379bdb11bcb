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

namespace {

TEST(NameRefusal, SaysWhichRuleTheNameBreaks)
{
    struct Row {
        const char* name;
        const char* reason;  // null: accepted
    };
    for (const Row& r : {Row{"ab.bas", nullptr}, Row{"abcdefgh.bas", nullptr},
                         Row{"abcdefghi.bas", "more than 12 characters"}, Row{"a", "fewer than 2 characters"},
                         Row{"", "fewer than 2 characters"},
                         Row{"a.bas", "the second character is not between '0' and 'z'"},
                         Row{"a\xe9.bas", "the second character is not between '0' and 'z'"}}) {
        const char* reason = name_refusal(r.name);
        if (r.reason == nullptr) {
            EXPECT_EQ(reason, nullptr) << r.name;
        } else {
            ASSERT_NE(reason, nullptr) << r.name;
            EXPECT_STREQ(reason, r.reason) << r.name;
        }
    }
}

TEST(PathFileName, IsWhatFollowsTheLastSeparator)
{
    struct Row {
        const char* path;
        const char* name;
    };
    for (const Row& r : {Row{"game.bas", "game.bas"}, Row{"dir/game.bas", "game.bas"},
                         Row{"../x/game.bas", "game.bas"}, Row{"/srv/msx/game.bas", "game.bas"},
                         Row{"a.b/c", "c"}, Row{"dir/", ""}, Row{"/", ""}}) {
        EXPECT_STREQ(path_file_name(r.path), r.name) << r.path;
    }
}

}  // namespace
