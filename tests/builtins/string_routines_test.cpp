/*
 * Checks the string routines and one conjugation routine by running them on small attribute
 * structures and comparing the result code and the structures left behind. Plain cases are rows of
 * a table handed to a shared runner. The conjugation routine also depends on a rule table and on
 * registers outside its argument list, so its test sets those up by hand, in a loop that starts
 * from a fresh environment for each case.
 */
#include "bi_test_env.h"

#include <gtest/gtest.h>

namespace {

// The number after the slot says how many of the listed attributes are inputs; the rest are
// outputs. The text after them is the structure before the call, and the last text the structure
// afterwards, inputs included. Positions and lengths count bytes, two to a double-byte character:
// in abc翻訳, start 4 and length 3 cover 翻 and half of 訳, so only 翻 is written. An output can also
// be removed: bi_str_cap_class on abc drops the old OUT and still returns 1, while without an
// output the same call is a test and returns -1.
const BiRow rows[] = {
    {"concat", builtin_slot_of("bi_str_concat"), 3, {"A", "B", "C", "OUT"}, "#A.{can}#C.{not}", 1, 1,
     "#A.{can}#C.{not}#OUT.{cannot}"},
    {"join words after an empty first input", builtin_slot_of("bi_str_join_words"), 2, {"A", "B", "OUT"}, "#B.{not}", 1, 1,
     "#B.{not}#OUT.{ not}"},
    {"numeral", builtin_slot_of("bi_str_is_numeral"), 1, {"A"}, "#A.{12.5}", 1, 1, nullptr},
    {"not a numeral", builtin_slot_of("bi_str_is_numeral"), 1, {"A"}, "#A.{12a}", -1, -1, nullptr},
    {"has a digit", builtin_slot_of("bi_str_has_digit"), 1, {"A"}, "#A.{a1}", 1, 1, nullptr},
    {"length of a compound", builtin_slot_of("bi_str_length"), 1, {"A", "OUT"}, "#A.{can=URU}", 1, 1,
     "#A.{can=URU}#OUT.{7}"},
    {"length counts bytes", builtin_slot_of("bi_str_length"), 1, {"A", "OUT"}, "#A.{翻訳}", 1, 1, "#A.{翻訳}#OUT.{4}"},
    {"code under a prefix", builtin_slot_of("bi_str_codes_under"), 2, {"A", "B"}, "#A.{1203}#B.{12}", 1, 1, nullptr},
    {"code under another prefix", builtin_slot_of("bi_str_codes_under"), 2, {"A", "B"}, "#A.{1203}#B.{13}", -1, -1, nullptr},
    {"any code under a star", builtin_slot_of("bi_str_codes_under"), 2, {"A", "B"}, "#A.{1203}#B.{*}", 1, 1, nullptr},
    {"NEX stands for 000", builtin_slot_of("bi_str_codes_under"), 2, {"A", "B", "OUT"}, "#A.{0001,21}#B.{2,NEX}", 1, 1,
     "#A.{0001,21}#B.{2,NEX}#OUT.{1,21}"},
    {"codes must begin with a digit", builtin_slot_of("bi_str_codes_under"), 2, {"A", "B"}, "#A.{0001}#B.{NEX}", -1, -1, nullptr},
    {"codes written once per matching prefix", builtin_slot_of("bi_str_codes_under"), 2, {"A", "B", "OUT"}, "#A.{1203,14}#B.{1,12}",
     1, 1, "#A.{1203,14}#B.{1,12}#OUT.{1203,1203,14}"},
    {"voice markers", builtin_slot_of("bi_str_map_voice"), 1, {"A", "OUT"}, "#A.{PASSIVE,BENEF,OTHER}", 1, 1,
     "#A.{PASSIVE,BENEF,OTHER}#OUT.{XPASS,XBENE}"},
    {"prefix score, common start", builtin_slot_of("bi_str_prefix_score"), 2, {"A", "B", "OUT"}, "#A.{abc}#B.{abd}", 1, 1,
     "#A.{abc}#B.{abd}#OUT.{2}"},
    {"prefix score, proper prefix", builtin_slot_of("bi_str_prefix_score"), 2, {"A", "B", "OUT"}, "#A.{ab}#B.{abc}", 1, 1,
     "#A.{ab}#B.{abc}#OUT.{50}"},
    {"prefix score, equal", builtin_slot_of("bi_str_prefix_score"), 2, {"A", "B", "OUT"}, "#A.{x,abc}#B.{abc}", 1, 1,
     "#A.{x,abc}#B.{abc}#OUT.{100}"},
    {"prefixes by whole characters", builtin_slot_of("bi_str_prefixes"), 1, {"A", "OUT"}, "#A.{ab,翻訳}", 1, 1,
     "#A.{ab,翻訳}#OUT.{a,ab,翻,翻訳}"},
    {"all prefixed", builtin_slot_of("bi_str_all_prefixed"), 2, {"A", "B"}, "#A.{abc,abd}#B.{x,ab}", 1, 1, nullptr},
    {"not all prefixed", builtin_slot_of("bi_str_all_prefixed"), 2, {"A", "B"}, "#A.{abc,xbd}#B.{ab}", -1, -1, nullptr},
    {"upper case leaves double-byte characters", builtin_slot_of("bi_str_upper"), 1, {"A", "OUT"}, "#A.{xＢ,ab}", 1, 1,
     "#A.{xＢ,ab}#OUT.{XＢ,AB}"},
    {"capitalise", builtin_slot_of("bi_str_capitalize"), 1, {"A", "OUT"}, "#A.{word}", 1, 1, "#A.{word}#OUT.{Word}"},
    {"capitalised already", builtin_slot_of("bi_str_capitalize"), 1, {"A", "OUT"}, "#A.{Word}", 1, 1, "#A.{Word}#OUT.{Word}"},
    {"capitals only", builtin_slot_of("bi_str_cap_class"), 1, {"A", "OUT"}, "#A.{ABC}", 1, 1, "#A.{ABC}#OUT.{ALL}"},
    {"a capitalised word", builtin_slot_of("bi_str_cap_class"), 1, {"A", "OUT"}, "#A.{Abc}", 1, 1, "#A.{Abc}#OUT.{L}"},
    {"a lower-case word empties", builtin_slot_of("bi_str_cap_class"), 1, {"A", "OUT"}, "#A.{abc}#OUT.{L}", 1, 1, "#A.{abc}"},
    {"capital test", builtin_slot_of("bi_str_cap_class"), 1, {"A"}, "#A.{abc}", -1, -1, nullptr},
    {"last two characters", builtin_slot_of("bi_str_char_part"), 2, {"A", "M", "OUT"}, "#A.{x翻訳}#M.{K}", 1, 1,
     "#A.{x翻訳}#M.{K}#OUT.{翻訳}"},
    {"first character", builtin_slot_of("bi_str_char_part"), 2, {"A", "M", "OUT"}, "#A.{翻訳}#M.{F}", 1, 1,
     "#A.{翻訳}#M.{F}#OUT.{翻}"},
    {"two characters of one", builtin_slot_of("bi_str_char_part"), 2, {"A", "M", "OUT"}, "#A.{翻}#M.{K}", 1, 1,
     "#A.{翻}#M.{K}"},
    {"unknown part mode", builtin_slot_of("bi_str_char_part"), 2, {"A", "M", "OUT"}, "#A.{翻}#M.{Q}", -1, -1, nullptr},
    {"substring", builtin_slot_of("bi_str_substring"), 3, {"A", "S", "L", "OUT"}, "#A.{abc翻訳}#S.{4}#L.{2}", 1, 1,
     "#A.{abc翻訳}#S.{4}#L.{2}#OUT.{翻}"},
    {"substring leaves a character that does not fit", builtin_slot_of("bi_str_substring"), 3, {"A", "S", "L", "OUT"},
     "#A.{abc翻訳}#S.{4}#L.{3}", 1, 1, "#A.{abc翻訳}#S.{4}#L.{3}#OUT.{翻}"},
    {"substring past the end", builtin_slot_of("bi_str_substring"), 3, {"A", "S", "L", "OUT"}, "#A.{abc}#S.{2}#L.{9}", 1, 1,
     "#A.{abc}#S.{2}#L.{9}#OUT.{bc}"},
    {"replace", builtin_slot_of("bi_str_replace"), 3, {"A", "B", "C", "OUT"}, "#A.{abab}#B.{b}#C.{xy}", 1, 1,
     "#A.{abab}#B.{b}#C.{xy}#OUT.{axyaxy}"},
    {"replace never matches inside a character", builtin_slot_of("bi_str_replace"), 3, {"A", "B", "C", "OUT"},
     "#A.{Ｂa}#B.{a}#C.{z}", 1, 1, "#A.{Ｂa}#B.{a}#C.{z}#OUT.{Ｂz}"},
    {"contains", builtin_slot_of("bi_str_contains"), 2, {"A", "B"}, "#A.{xy,abc}#B.{bc}", 1, 1, nullptr},
    {"does not contain", builtin_slot_of("bi_str_contains"), 2, {"A", "B"}, "#A.{abc}#B.{cb}", -1, -1, nullptr},
    {"character classes", builtin_slot_of("bi_str_char_classes"), 1, {"A", "OUT"}, "#A.{a1翻ア}", 1, 1,
     "#A.{a1翻ア}#OUT.{1,2,5,6}"},
    {"particle pattern repeated", builtin_slot_of("bi_str_match_particles"), 2, {"A", "B", "O", "N"},
     "#A.{X,A.{GA,A.{Y,A.{X,A.{HA,A.{Y}}}}}}#B.{1,B.{2,B.{3,B.{4,B.{5,B.{6}}}}}}", 1, 1,
     "#A.{X,A.{GA,A.{Y,A.{X,A.{HA,A.{Y}}}}}}#B.{1,B.{2,B.{3,B.{4,B.{5,B.{6}}}}}}"
     "#O.{1,O.{4}}#N.{2}"},
};

TEST(StringRoutines, Table)
{
    // The count comes from the array itself, so a row added to the table is run without further
    // change.
    bi_run_rows(rows, sizeof rows / sizeof rows[0]);
}

} // namespace

#include "engine/gen_setup.h"

namespace {

// Symbol lists ended by -1. They stand outside the test because the rule rows store pointers to
// them, which must stay valid while the routine runs.
SymbolId kk_list[4][3];

// Slot 314 takes two inputs and an output from register 1, but also works on the JORGSPL of
// register 10, which it rewrites in place. With match す and replacement せ, すれば becomes せれば and OUT
// receives R1.
TEST(StringRoutines, ConjugationRewrite)
{
    struct Case {
        const char *what;
        // Either may be null, with different effects: no replacement leaves the next word as it
        // was but still writes OUT, and no match text puts the replacement before the whole word,
        // so お and すれば give おすれば.
        const char *match, *replace; // of the one row
        const char *j10;
        int result;
        // Both registers are compared even when the result is -1, so a failed match must leave no
        // OUT and an unchanged next word.
        const char *out, *j10_after;
    } cases[] = {
        {"match and replace", "す", "せ", "すれば", 1, "#X.{a}#Y.{b}#OUT.{R1}", "#JORGSPL.{せれば}"},
        {"a row without a replacement only writes", "す", nullptr, "すれば", 1,
         "#X.{a}#Y.{b}#OUT.{R1}", "#JORGSPL.{すれば}"},
        {"the match text must begin the next word", "る", "せ", "すれば", -1, "#X.{a}#Y.{b}",
         "#JORGSPL.{すれば}"},
        {"a replacement without a match text goes before the whole word", nullptr, "お", "すれば", 1,
         "#X.{a}#Y.{b}#OUT.{R1}", "#JORGSPL.{おすれば}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bi_env_reset();
        gen_setup_reset();
        SymbolId t = bi_sym("す");
        // The list holds す, the ending of the はなす put in register 0 below.
        kk_list[0][0] = t;
        kk_list[0][1] = -1;
        // This list supplies the R1 expected in OUT.
        kk_list[1][0] = bi_sym("R1");
        kk_list[1][1] = -1;
        gen_setup.kktable[0] = KkRow{0, nullptr, kk_list[0], c.match, c.replace, kk_list[1]};
        // A first field of -1 marks the row after the last one, in step with the kk_rows count of
        // 1.
        gen_setup.kktable[1] = KkRow{-1, nullptr, nullptr, nullptr, nullptr, nullptr};
        gen_setup.kk_rows = 1;
        bi_set(0, "#JORGSPL.{はなす}");
        bi_set(10, (std::string("#JORGSPL.{") + c.j10 + "}").c_str());
        // OUT is absent beforehand, so finding it afterwards shows that the routine wrote it.
        bi_set(1, "#X.{a}#Y.{b}");
        EXPECT_EQ(bi_action({314, {{1, "X"}, {1, "Y"}, {1, "OUT"}}, 2}), c.result);
        // The expected text goes through bi_canon so that both sides are compared in the same
        // form.
        EXPECT_EQ(bi_text(1), bi_canon(c.out));
        EXPECT_EQ(bi_text(10), bi_canon(c.j10_after));
    }
    // With one input instead of two the call is malformed and gives -100, distinct from the -1 of
    // a rule that does not match.
    BiCall wrong{314, {{1, "X"}, {1, "OUT"}}, 1};
    EXPECT_EQ(bi_action(wrong), -100);
}

} // namespace
