// Entry, Path and Gpath rings: links, moves, copies and labels.
#include "lexicon/path_rings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/symbols.h"

namespace {

// Each test starts with fresh symbols, field data and pools, and ends with the ring freed and the
// pools counted, so a record that is no longer linked into the ring must be freed by the test
// itself.
class Rings : public testing::Test {
  public:
    void SetUp() override
    {
        ASSERT_GE(sym_init_preset(), 0);
        dic_data_reset();
        path_rings_reset();
    }
    void TearDown() override
    {
        entry_list_free(ring);
        EXPECT_EQ(entry_pool_state().count, 0);
        EXPECT_EQ(path_pool_state().count, 0);
        EXPECT_EQ(gpath_pool_state().count, 0);
        EXPECT_EQ(dd_data_pool_state().count, 0);
        dic_data_reset();
    }
    // The ring's paths by their labels, checking the links both ways.
    static std::string order(Path *s)
    {
        std::string out;
        for (Path *p = s->next; p != s; p = p->next) {
            EXPECT_EQ(p->next->prev, p);
            out += p->label;
        }
        return out;
    }
    // where is 0 for before and 1 for after the given path. The default, before the sentinel,
    // appends, because the last path is the sentinel's prev.
    Path *labelled(Path *s, const char *label, int where = 0, Path *at = nullptr)
    {
        Path *p = path_insert(where, at ? at : s);
        snprintf(p->label, sizeof p->label, "%s", label);
        return p;
    }
    Entry *ring = nullptr;
};

TEST_F(Rings, EntriesPathsAndMoves)
{
    Entry *a = entry_new(&ring, 0);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->kind, -1);
    EXPECT_EQ(ring->next, a);
    Entry *b = entry_new(&ring, 1);
    EXPECT_EQ(ring->next, b);  // a new entry comes first
    EXPECT_EQ(b->next, a);
    Path *s = a->paths;
    // An empty ring is a sentinel linked to itself, so walks need no null check.
    EXPECT_EQ(s->next, s);
    EXPECT_TRUE(path_test_flag(s, ring_head));
    Path *p1 = labelled(s, "1");
    labelled(s, "2");
    EXPECT_EQ(order(s), "12");       // path_add on the sentinel appends
    Path *p0 = labelled(s, "0", 1);  // after the sentinel: first
    EXPECT_EQ(order(s), "012");
    EXPECT_EQ(p1->flags, path_new);
    EXPECT_EQ(p1->state, 1u);
    path_move(0, p1, p0);  // before the first
    EXPECT_EQ(order(s), "102");
    path_move(0, p1, p0);  // already there: nothing changes
    path_move(1, s, p1);   // a sentinel never moves
    path_move(1, p1, p1);
    EXPECT_EQ(order(s), "102");
    // s->prev is the last path, so 1 goes behind 2 and 102 becomes 021.
    path_move(1, p1, s->prev);
    EXPECT_EQ(order(s), "021");
    path_delete(p0);
    EXPECT_EQ(order(s), "21");
    // New entries go in front, so b stood before a; the move reverses them, and deleting b then
    // leaves a alone with the head.
    entry_move(1, b, a);
    EXPECT_EQ(ring->next, a);
    entry_delete(b);
    EXPECT_EQ(ring->next, a);
    EXPECT_EQ(a->next, ring);
}

TEST_F(Rings, PoolsOverflowToTheHeap)
{
    std::vector<Entry *> made;
    // The head and entry_pool_size entries make one record more than the pool holds. The last one
    // comes from the heap and is not counted, so the count stops at entry_pool_size.
    for (int i = 0; i < entry_pool_size; ++i)
        made.push_back(entry_new(&ring, 1));  // the head takes a slot too
    EXPECT_EQ(entry_pool_state().count, entry_pool_size);
    Entry *heap = made.back();
    EXPECT_NE(heap, nullptr);
    for (Entry *e : made)
        entry_delete(e);
    // The heap entry must not lower the count when it is deleted; the one left is the head.
    EXPECT_EQ(entry_pool_state().count, 1);
}

TEST_F(Rings, CopiesKeepOrClearTheReadMarks)
{
    Entry *e = entry_new(&ring, 0);
    Path *src = path_add(e->paths);
    src->fields = new_dd_field("EINFL", 2, "V");
    insert_dd_after(src->fields, new_dd_field("DROP", 2, "x"));
    // Marked as deleted but still linked, so the copy has to leave it out.
    src->fields->next->flags |= dd_deleted;
    snprintf(src->cpname, sizeof src->cpname, "cname01");
    Gpath *g = gpath_add(src->gpaths);
    snprintf(g->text, sizeof g->text, "書く");
    g->flags = path_copy_t;
    struct Case {
        uint32_t flags;
        const char *cpname;
    };
    const Case cases[] = {
        {path_cp_link, ""},                     // a CP link read from the dictionary is not copied
        {path_cp_link | path_mgmt, "cname01"},  // a management record keeps its CP name
        {0, ""},
    };
    for (const Case &c : cases) {
        src->flags = c.flags;
        Path *copy = copy_new_path_helper(1, src, e->paths);
        ASSERT_NE(copy, nullptr);
        // Both marks are cleared in each case, even in the second one, where the CP name survives.
        EXPECT_EQ(copy->flags & (path_cp_link | path_mgmt), 0u);
        EXPECT_STREQ(copy->cpname, c.cpname);
        EXPECT_EQ(find_dic_data(copy->fields, "DROP", 0), nullptr);
        EXPECT_NE(find_dic_data(copy->fields, "EINFL", 2), nullptr);
        Gpath *cg = copy->gpaths->next;
        ASSERT_NE(cg, copy->gpaths);
        EXPECT_STREQ(cg->text, "書く");
        EXPECT_EQ(cg->flags, path_copy_t);
        EXPECT_EQ(cg->next, copy->gpaths);
        // Deleted each time so that src is first in the ring again, which the loop below relies on
        // to recognise a leftover copy.
        path_delete(copy);
    }
    EXPECT_EQ(path_copy(0, e->paths, e->paths, 0, 0), nullptr);  // a sentinel is no source
    // a copy that runs out of memory gives none and leaks nothing
    for (int n = 0; n < 8; ++n) {
        dd_fail_after(n);
        testing::internal::CaptureStdout();
        Path *copy = path_copy(1, src, e->paths, 0, 0);
        testing::internal::GetCapturedStdout();
        dd_fail_after(-1);
        if (copy)
            path_delete(copy);
        else if (e->paths->next != src)
            path_delete(e->paths->next);  // a partly copied path stays linked
    }
}

TEST_F(Rings, Labels)
{
    struct Case {
        const char *language;
        int bl_type;
        std::vector<std::pair<const char *, const char *>> fields;
        const char *label;
    };
    // bl_type 2 labels a path and 4 a rendering. The language pair decides the fields: an EJ path
    // and a JE rendering use the English ones such as EINFL, a JE path and an EJ rendering the
    // Japanese ones such as JINFL or JGINFL. An EJ path without a known part of speech shows ＊＊＊,
    // and a JE noun rendering without ESUBINFL gets ＊＊ after its label.
    const Case cases[] = {
        {"EJ", 2, {{"EINFL", "V"}}, "動詞"},
        {"EJ", 2, {{"EINFL", "N"}, {"EWSTREJ", "SPLIDM"}}, "名詞(熟)"},
        {"EJ", 2, {{"EINFL", "NOPE"}, {"EWSTREJ", "STRIDM"}}, "＊＊＊(熟)"},
        {"EJ", 2, {}, "＊＊＊"},
        {"JE", 2, {{"JINFL", "TK"}, {"JWSTR", "DCOMB"}}, "形容動詞(熟)"},
        {"JE",
         2,
         {{"JINFL", "KEIDOUGOBI"}, {"JWSTR", "DCOMB"}},
         "形容動詞語尾"},  // no room for the mark
        {"EJ", 4, {{"JGINFL", "DOSHI"}, {"JWSTREJ", "EJGSTR"}}, "動詞(熟)"},
        {"JE", 4, {{"EINFL", "N"}, {"ESUBINFL", "UNIT"}}, "単位"},
        {"JE", 4, {{"EINFL", "N"}}, "名詞＊＊"},
        {"JE", 4, {{"EINFL", "N"}, {"ESUBINFL", "SP"}}, "名詞"},
        {"JE", 4, {{"EINFL", "N"}, {"ESUBINFL", "SP"}, {"CLINGNUM", "1"}}, "単位"},
        {"JE", 4, {{"EINFL", "PREP"}, {"EWSTR", "COMB1"}}, "前置詞(熟)"},
    };
    Entry *e = entry_new(&ring, 0);
    for (const Case &c : cases) {
        DicData *fields = nullptr;
        for (auto &f : c.fields) {
            DicData *d = new_dd_field(f.first, c.bl_type, f.second);
            if (fields)
                append_dd(fields, d);
            else
                fields = d;
        }
        Path *p = path_add(e->paths);
        p->fields = fields;
        if (c.bl_type == 2) {
            path_pos_label(p, c.language);
            EXPECT_STREQ(p->label, c.label);
        } else {
            Gpath *g = gpath_add(p->gpaths);
            g->fields = fields;
            // The fields were first hung on the path. Once the rendering has them the path must
            // let go, or freeing the ring would free them twice.
            p->fields = nullptr;
            gpath_pos_label(g, c.language);
            EXPECT_STREQ(g->label, c.label);
        }
    }
}

TEST_F(Rings, PartOfSpeechNames)
{
    // Codes are positions counted from 0. An unknown name gives -1 and a number outside the table
    // gives null, so the -1 can be passed on and yields null.
    EXPECT_EQ(get_hicode("N"), 0);
    EXPECT_STREQ(get_hiname(get_hicode("UNIT")), "UNIT");
    EXPECT_EQ(get_hicode("NOPE"), -1);
    EXPECT_EQ(get_hiname(-1), nullptr);
    EXPECT_EQ(get_hiname(31), nullptr);
    EXPECT_STREQ(get_jhiname(get_jhicode("KEIMEI")), "KEIMEI");
    EXPECT_EQ(get_jhicode("KEIMEI"), 15);
    EXPECT_STREQ(get_katuyoname(0), "MIZ0");
    EXPECT_STREQ(get_katuyoname(32), "SPC3");
    EXPECT_EQ(get_katuyoname(33), nullptr);
}

}  // namespace
