#include "bi_test_env.h"

#include <gtest/gtest.h>

namespace {

const BiRow rows[] = {
    {"intersection, test", 2, 2, {"A", "B"}, "#A.{x,y}#B.{y,z}", 1, 1, nullptr},
    {"intersection, nothing common", 2, 2, {"A", "B"}, "#A.{x}#B.{z}", -1, -1, nullptr},
    {"intersection writes the common values", 2, 2, {"A", "B", "OUT"}, "#A.{x,y}#B.{y,z}", 1, 1,
     "#A.{x,y}#B.{y,z}#OUT.{y}"},
    {"intersection with nothing common empties", 2, 2, {"A", "B", "OUT"}, "#A.{x}#B.{z}#OUT.{q}",
     1, 1, "#A.{x}#B.{z}"},
    {"valueless sub-nodes count as content", 2, 2, {"A", "B"}, "#A.{S.{}}#B.{x}", -1, -1, nullptr},
    {"intersection needs two inputs", 2, 1, {"A"}, "#A.{x}", -100, -100, nullptr},
    {"union", 3, 2, {"A", "B", "OUT"}, "#A.{x,y}#B.{y,z}", 1, 1, "#A.{x,y}#B.{y,z}#OUT.{x,y,z}"},
    {"union, test of two empty", 3, 2, {"A", "B"}, "", -1, -1, nullptr},
    {"all set", 4, 2, {"A", "B"}, "#A.{x}#B.{S.{y}}", 1, 1, nullptr},
    {"not all set", 4, 2, {"A", "B"}, "#A.{x}", -1, -1, nullptr},
    {"none set", 6, 2, {"A", "B"}, "#C.{x}", 1, 1, nullptr},
    {"copy if set", 5, 1, {"A", "OUT"}, "#A.{x}", 1, 1, "#A.{x}#OUT.{x}"},
    {"copy if set leaves the output", 8, 1, {"A", "OUT"}, "#OUT.{q}", 1, 1, "#OUT.{q}"},
    {"copy or default empties", 48, 2, {"D", "B", "OUT"}, "#OUT.{q}", 1, 1, ""},
    {"set default empties", 148, 2, {"D", "B", "OUT"}, "#OUT.{q}", 1, 1, ""},
    {"set default keeps a set value", 148, 2, {"D", "B", "OUT"}, "#D.{d}#B.{b}", 1, 1,
     "#D.{d}#B.{b}"},
    {"equal, both empty", 7, 2, {"A", "B"}, "", 1, 1, nullptr},
    {"equal in any order", 7, 2, {"A", "B"}, "#A.{a,b}#B.{b,a}", 1, 1, nullptr},
    {"mutual inclusion with repeats", 7, 2, {"A", "B"}, "#A.{a,a}#B.{a,b}", -1, -1, nullptr},
    {"subsumes", 1, 2, {"A", "B"}, "#A.{a,b}#B.{a}", 1, 1, nullptr},
    {"a sub-node without values is not subsumed", 1, 2, {"A", "B"}, "#A.{a}#B.{a,S.{}}", -1, -1,
     nullptr},
    {"difference", 9, 2, {"A", "B", "OUT"}, "#A.{a,b}#B.{b}", 1, 1, "#A.{a,b}#B.{b}#OUT.{a}"},
    {"difference, test of nothing left", 9, 2, {"A", "B"}, "#A.{a}#B.{a}", -1, -1, nullptr},
    {"first values equal", 10, 2, {"A", "B"}, "#A.{a,b}#B.{a}", 1, 1, nullptr},
    {"first value among", 94, 2, {"A", "B"}, "#A.{b}#B.{a,b}", 1, 1, nullptr},
    {"count values and valued sub-nodes", 126, 1, {"A", "OUT"},
     "#A.{a,b,c,S.{s},T.{t},U.{}}", 1, 1, "#A.{a,b,c,S.{s},T.{t},U.{}}#OUT.{5}"},
    {"single value", 362, 1, {"A"}, "#A.{a}", 1, 1, nullptr},
    {"delete prunes", 13, 1, {"A.B"}, "#A.{B.{b}}#C.{c}", 1, 1, "#C.{c}"},
    {"union of all", 217, 3, {"A", "B", "C", "OUT"}, "#A.{a}#C.{c,a}", 1, 1,
     "#A.{a}#C.{c,a}#OUT.{a,c}"},
    {"operators: @A holds", 207, 2, {"A", "B"}, "#A.{@A}#B.{x}", 1, 1, nullptr},
    {"operators: @N against @N", 207, 2, {"A", "B"}, "#A.{@N}#B.{@N}", 1, 1, nullptr},
    {"operators: @X writes nothing", 207, 2, {"A", "B", "OUT"}, "#A.{@X}#B.{x}#OUT.{q}", 1, 1,
     "#A.{@X}#B.{x}"},
    {"operators: plain overlap", 207, 2, {"A", "B"}, "#A.{x,y}#B.{y}", 1, 1, nullptr},
    {"choose by match", 19, 4, {"P", "V", "Y", "N", "OUT"}, "#P.{x}#V.{x,z}#Y.{yes}#N.{no}", 1, 1,
     "#P.{x}#V.{x,z}#Y.{yes}#N.{no}#OUT.{yes}"},
    {"choose by mismatch", 19, 4, {"P", "V", "Y", "N", "OUT"}, "#P.{x}#V.{z}#Y.{yes}#N.{no}", 1, 1,
     "#P.{x}#V.{z}#Y.{yes}#N.{no}#OUT.{no}"},
};

TEST(ValueSetRoutines, Table)
{
    bi_run_rows(rows, sizeof rows / sizeof rows[0]);
}

TEST(ValueSetRoutines, JoinedNameAndPolarity)
{
    bi_env_reset();
    bi_sym("USECAT");
    bi_set(1, "#A.{USE}#B.{CAT}#USECAT.{u1,u2}");
    EXPECT_EQ(bi_action({14, {{1, "A"}, {1, "B"}, {1, ""}, {1, "OUT"}}, 3}), 1);
    EXPECT_EQ(bi_text(1), bi_canon("#A.{USE}#B.{CAT}#USECAT.{u1,u2}#OUT.{u1,u2}"));
    EXPECT_EQ(bi_action({14, {{1, "A"}, {1, "B"}, {120, ""}, {1, "OUT"}}, 3}), -100)
        << "an unbound variable";
    BiCall neg{2, {{1, "A"}, {1, "B"}}, 2};
    neg.negated = true;
    EXPECT_EQ(bi_condition(neg), 1) << "a negated failed test holds";
    BiCall fatal{2, {{1, "A"}}, 1};
    fatal.negated = true;
    EXPECT_EQ(bi_condition(fatal), -100) << "polarity never turns -100 into true";
}

} // namespace
