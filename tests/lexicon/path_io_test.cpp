// Entry rings read from a dictionary and written back.
#include <cstdio>

#include "core/symbols.h"

#include "lexicon/dic_data.h"
#include "lexicon/entry_order.h"
#include "lexicon/path_read.h"
#include "lexicon/path_write.h"
#include "record_fixture.h"

namespace {

// The fixture owns one ring, which read_ring replaces and TearDown frees. A ring that a test reads
// for itself, say from a second dictionary, must be freed in that test, or the pool counts at the
// end are not zero.
class PathIO : public RecordTest {
  public:
    void SetUp() override
    {
        RecordTest::SetUp();
        dic_data_reset();
        path_rings_reset();
    }
    void TearDown() override
    {
        // The counts are read only after the ring is freed and both cleanup calls have run, so a
        // record still held at that point fails the test that left it.
        entry_list_free(ring);
        pathread_free_strings();
        pathwrit_cleanup();
        // every record went back to its pool
        EXPECT_EQ(dd_data_pool_state().count, 0);
        EXPECT_EQ(path_pool_state().count, 0);
        EXPECT_EQ(entry_pool_state().count, 0);
        RecordTest::TearDown();
    }
    // Returns path_read's result, which is 1 even when the key does not exist; found tells the
    // cases apart: 1 for an own record, 0 for further entries alone, -1 for nothing. The old ring
    // is freed first, so Entry, Path and Gpath pointers taken before this call are dead after it.
    int read_ring(const char *key)
    {
        entry_list_free(ring);
        ring = nullptr;
        return path_read(h, key, &ring, &found);
    }
    // The head is skipped, and a null ring, as left by a key without entries, gives an empty
    // vector. The pointers still belong to the ring.
    std::vector<Entry *> entries() const
    {
        std::vector<Entry *> out;
        for (Entry *e = ring ? ring->next : nullptr; e && e != ring; e = e->next)
            out.push_back(e);
        return out;
    }
    // The pointers are collected first, so a caller can move or delete paths without disturbing a
    // walk over the links.
    static std::vector<Path *> paths(Entry *e)
    {
        std::vector<Path *> out;
        for (Path *p = e->paths->next; p != e->paths; p = p->next)
            out.push_back(p);
        return out;
    }
    static std::vector<std::string> texts(Path *p)
    {
        std::vector<std::string> out;
        for (Gpath *g = p->gpaths->next; g != p->gpaths; g = g->next)
            out.push_back(g->text);
        return out;
    }
    Entry *ring = nullptr;
    int found = -2;
};

const char *const verb = "ECAT=V EINFL=V ESUBINFL=ALL ESUBCAT=V";

TEST_F(PathIO, UnchangedRingWritesTheSameRecord)
{
    // Fields in the order the writer puts the ring state back: priority, copy
    // mark and CP name last in a c object; priority, text, copy mark last in
    // a g object.
    ASSERT_EQ(
        write("ewrite",
              {{verb, "CPRTY=1", {"NKTYPE=GODAN GPRTY=1 JORGSPL=書く", "GPRTY=2 JORGSPL=記す"}},
               {"ECAT=N EINFL=N ESUBINFL=SP LOCAL=abc",
                "X{Y=zz} CPRTY=2 CBCOPY=T",
                {"GPRTY=1 JORGSPL=著作 GBCOPY=T"}}}),
        1);
    ReadBack before;
    read("ewrite", before);
    ASSERT_EQ(before.result, 1);
    ASSERT_EQ(read_ring("ewrite"), 1);
    EXPECT_EQ(found, 1);
    ASSERT_EQ(entries().size(), 1u);
    std::vector<Path *> ps = paths(entries()[0]);
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(texts(ps[0]), (std::vector<std::string>{"書く", "記す"}));
    EXPECT_STREQ(ps[0]->label, "動詞");
    EXPECT_STREQ(ps[1]->label, "名詞");
    // the CP name went into the ring, the priorities were consumed
    EXPECT_EQ(ps[0]->cpname[0], 'c');
    // The priorities are not kept as fields because the ring order carries them; the writer has to
    // produce CPRTY again from the position of each path.
    EXPECT_EQ(find_dic_data(ps[0]->fields, "CPRTY", 0), nullptr);
    EXPECT_EQ(find_dic_data(ps[0]->fields, "CNAME", 0), nullptr);
    // The second pass writes the same ring again without reading it anew, so a write that used up
    // or altered fields of the ring would show here.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(path_write(h, "ewrite", ring), 1) << path_errno << " " << d_errno;
        ReadBack after;
        read("ewrite", after);
        ASSERT_EQ(after.items, before.items);
        EXPECT_TRUE(before.buf == after.buf);
    }
}

// The c objects' priorities of the own record, in stored order.
std::vector<int> stored_priorities(RecordTest &t, const char *key)
{
    // Reads the stored bytes instead of going through path_read, which would sort the senses and
    // hide what was written.
    RecordTest::ReadBack r;
    t.read(key, r);
    std::vector<int> out;
    int cprty = dic_field_ids().CPRTY;
    // Each part starts with one object, skipped by its size, then an optional CP name, then the c
    // object.
    for (int i = 0; i < r.table[0].parts; ++i) {
        const unsigned char *part = r.buf.data() + r.offsets[i];
        const unsigned char *c = part + obj_size(part);
        // An object starts with the high byte of its size, which 0xFF would make at least 65280,
        // so 0xFF can mark a CP name. A name of three letters takes 1 + 3 + 1 = 5 bytes with the
        // mark and the closing zero.
        if (*c == 0xFF)
            c += 1 + std::strlen(reinterpret_cast<const char *>(c + 1)) + 1;
        ObjTree tree;
        obj_parse(c, &tree);
        int f = obj_find_root(&tree, cprty);
        out.push_back(f >= 0 && tree.fields[f].nvalues ? obj_value(tree.fields[f], 0) : -1);
    }
    return out;
}

TEST_F(PathIO, SensesAndRenderingsFollowTheirPriorities)
{
    // Stored priorities are 2, none, 1 and 2, which covers sorting, a tie and a missing value at
    // once.
    ASSERT_EQ(write("eorder", {{verb, "CPRTY=2", {"GPRTY=2 JORGSPL=二", "GPRTY=1 JORGSPL=一"}},
                               {"ECAT=N EINFL=N ESUBINFL=SP", "", {"JORGSPL=無"}},
                               {"ECAT=ADJ EINFL=ADJ ESUBINFL=ALL", "CPRTY=1", {"JORGSPL=甲"}},
                               {"ECAT=ADV EINFL=ADV", "CPRTY=2", {"JORGSPL=乙"}}}),
              1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(read_ring("eorder"), 1);
    testing::internal::GetCapturedStdout();
    std::vector<Path *> ps = paths(entries()[0]);
    std::vector<std::string> labels;
    for (Path *p : ps)
        labels.push_back(p->label);
    // priority 1, the two of priority 2 in stored order, the one without last
    EXPECT_EQ(labels, (std::vector<std::string>{"形容詞", "動詞", "副詞", "名詞"}));
    EXPECT_EQ(texts(ps[1]), (std::vector<std::string>{"一", "二"}));
    // the editor moves the last sense first: priorities follow the ring
    path_move(1, ps[3], entries()[0]->paths);
    ASSERT_EQ(path_write(h, "eorder", ring), 1);
    ASSERT_EQ(read_ring("eorder"), 1);
    labels.clear();
    for (Path *p : paths(entries()[0]))
        labels.push_back(p->label);
    EXPECT_EQ(labels, (std::vector<std::string>{"名詞", "形容詞", "動詞", "副詞"}));
    // The tie and the missing priority are gone: the write numbers the paths from 1 by position
    // and stores them in ring order.
    EXPECT_EQ(stored_priorities(*this, "eorder"), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(PathIO, RenderingTexts)
{
    SymbolId x1 = static_cast<SymbolId>(sym_add_name("xone"));
    SymbolId x2 = static_cast<SymbolId>(sym_add_name("xtwo"));
    const SymbolId parts[] = {x1, -9, x2, -1};
    ASSERT_GE(sym_add_seq(parts), 0);
    dic_fields_reset();
    std::string longer(70, 'a');
    std::string wide = std::string(54, 'b') + "漢字";  // a double-byte character across the cut
    std::string g1 = "GPRTY=2 JORGSPL=" + longer, g2 = "GPRTY=3 JORGSPL=" + wide + wide;
    ASSERT_EQ(write("etexts",
                    {{verb, "CPRTY=1", {"GPRTY=1 JORGSPL=xone==xtwo", g1.c_str(), g2.c_str()}}}),
              1);
    ASSERT_EQ(read_ring("etexts"), 1);
    std::vector<std::string> t = texts(paths(entries()[0])[0]);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0], "xone==xtwo");
    EXPECT_EQ(t[1], std::string(55, 'a') + "...");
    // The 55th byte would be the first half of a double-byte character, so a dot takes its place:
    // 54 letters, that dot and the three usual ones, 58 bytes like the text before.
    EXPECT_EQ(t[2], std::string(54, 'b') + "....");
}

TEST_F(PathIO, FurtherEntriesOrderAndDelete)
{
    ASSERT_EQ(write("ebe", {{"ECAT=AUX EINFL=AUX ESUBINFL=BE", "CPRTY=1", {"GPRTY=1 JORGSPL=だ"}}}),
              1);
    ASSERT_EQ(
        write("ehave", {{"ECAT=AUX EINFL=AUX ESUBINFL=HAVE", "CPRTY=1", {"GPRTY=1 JORGSPL=持つ"}}}),
        1);
    ASSERT_EQ(write("e's", {{"ECAT=N", "CPRTY=1", {"GPRTY=1 JORGSPL=の"}}}), 1);
    auto names = [&] {
        std::string out;
        for (Entry *e : entries())
            out += e->kind == 0 ? std::string("[own]") : std::string("[") + e->name + "]";
        return out;
    };
    ASSERT_EQ(read_ring("e's"), 1);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(names(), "[be][have][own]");
    // written back unchanged: the same entry order
    ASSERT_EQ(path_write(h, "e's", ring), 1) << path_errno;
    ASSERT_EQ(read_ring("e's"), 1);
    EXPECT_EQ(names(), "[be][have][own]");
    // the own entry moves to the front
    entry_move(0, entries()[2], entries()[0]);
    ASSERT_EQ(path_write(h, "e's", ring), 1);
    ASSERT_EQ(read_ring("e's"), 1);
    EXPECT_EQ(names(), "[own][be][have]");
    // deleting the own record keeps the others in ring order
    entry_move(1, entries()[1], entries()[2]);
    ASSERT_EQ(key_del(h, "e's", ring), 1) << path_errno << " " << d_errno;
    ASSERT_EQ(read_ring("e's"), 1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(names(), "[have][be]");
    // no own paths: the order alone is written
    entry_move(1, entries()[0], entries()[1]);
    ASSERT_EQ(path_write(h, "e's", ring), 1);
    ASSERT_EQ(read_ring("e's"), 1);
    EXPECT_EQ(names(), "[be][have]");
    // A stored order without own paths is nothing key_del can delete, so it fails and says so in
    // path_errno.
    EXPECT_EQ(key_del(h, "e's", ring), -1);
    EXPECT_EQ(path_errno, -4403);
    ASSERT_EQ(read_ring("enothing"), 1);
    EXPECT_EQ(found, -1);
    EXPECT_EQ(ring, nullptr);
}

TEST_F(PathIO, SharedCPLinksAndTheUpdateMark)
{
    const char *noun = "ECAT=N EINFL=N ESUBINFL=SP";
    ASSERT_EQ(write("eshared", {{noun, "CPRTY=1", {"GPRTY=1 JORGSPL=共有"}, "cmgmt"}}, 1), 1);
    ASSERT_EQ(write("ea", {{noun, "CPRTY=1", {}, "cmgmt"}}), 1);
    ASSERT_EQ(read_ring("eshared"), 1);
    Path *p = paths(entries()[0])[0];
    EXPECT_EQ(p->flags & (path_mgmt | path_cp_link), path_mgmt);
    EXPECT_STREQ(p->cpname, "cmgmt");
    ASSERT_EQ(read_ring("ea"), 1);
    // Fetched again, because read_ring freed the ring that p pointed into.
    p = paths(entries()[0])[0];
    EXPECT_EQ(p->flags & (path_mgmt | path_cp_link), path_cp_link);
    EXPECT_STREQ(p->cpname, "cmgmt");
    // The rendering stored with eshared shows up here through the shared CP name, though ea itself
    // was written with an empty list.
    EXPECT_EQ(texts(p), std::vector<std::string>{"共有"});
    ReadBack before;
    read("ea", before);
    ASSERT_EQ(path_write(h, "ea", ring), 1) << path_errno << " " << d_errno;
    ReadBack after;
    read("ea", after);
    // Equal bytes show that the rendering reached through the link was not written into the record
    // of ea.
    EXPECT_TRUE(before.buf == after.buf);
    // a path made in the editor gets neither a link nor a CP name
    Path *fresh = path_add(entries()[0]->paths);
    fresh->fields = new_dd_field("ECAT", 2, "ADV");
    Gpath *g = gpath_add(fresh->gpaths);
    snprintf(g->text, sizeof g->text, "新");
    ASSERT_EQ(path_write(h, "ea", ring), 1) << path_errno << " " << d_errno;
    ASSERT_EQ(read_ring("ea"), 1);
    ASSERT_EQ(paths(entries()[0]).size(), 2u);
    Path *q = paths(entries()[0])[1];
    EXPECT_EQ(q->flags & path_cp_link, 0u);
    EXPECT_NE(std::string(q->cpname), "cmgmt");
    EXPECT_EQ(texts(q), std::vector<std::string>{"新"});
}

TEST_F(PathIO, CopyIntoAnotherDictionary)
{
    std::string base2 = dir + "/other";
    ASSERT_EQ(create_user_dict(base2.c_str()), 1);
    DicHandle *h2 = D_Open(base2.c_str(), "e", "");
    ASSERT_NE(h2, nullptr);
    ASSERT_EQ(
        write("ecopy",
              {{verb, "CPRTY=1", {"NKTYPE=GODAN GPRTY=1 JORGSPL=写す GBCOPY=T"}},
               {"ECAT=N EINFL=N ESUBINFL=SP LOCAL=only", "CPRTY=2", {"GPRTY=1 JORGSPL=複写"}}}),
        1);
    ASSERT_EQ(read_ring("ecopy"), 1);
    Entry *target = nullptr;
    int target_found = 0;
    ASSERT_EQ(path_read(h2, "ecopy", &target, &target_found), 1);
    EXPECT_EQ(target_found, -1);
    for (Path *p : paths(entries()[0])) {
        copy_new_path(&target, target_found, p);
        // From the second path on the target has its own entry, so the copy is told 1 and joins
        // that entry instead of a new one.
        target_found = 1;
    }
    ASSERT_EQ(path_write(h2, "ecopy", target), 1) << path_errno << " " << d_errno;
    entry_list_free(target);
    target = nullptr;
    ASSERT_EQ(path_read(h2, "ecopy", &target, &target_found), 1);
    EXPECT_EQ(target_found, 1);
    std::vector<Path *> ps = paths(target->next);
    ASSERT_EQ(ps.size(), 2u);
    // each copy went first, so the order is reversed
    EXPECT_EQ(texts(ps[0]), std::vector<std::string>{"複写"});
    EXPECT_EQ(texts(ps[1]), std::vector<std::string>{"写す"});
    int absent = 0;
    EXPECT_STREQ(get_dd_value(ps[0]->fields, "LOCAL", 2, &absent), "only");
    EXPECT_STREQ(get_dd_value(ps[1]->gpaths->next->fields, "NKTYPE", 4, &absent), "GODAN");
    EXPECT_EQ(ps[1]->gpaths->next->flags & path_copy_t, path_copy_t);
    // the copies have CP names of their own dictionary
    EXPECT_EQ(ps[0]->cpname[0], 'c');
    entry_list_free(target);
    D_Close(h2);
}

TEST_F(PathIO, BrokenRingsAndFieldsWithoutBodyWriteNothing)
{
    ASSERT_EQ(write("ebroken", {{verb, "CPRTY=1", {"GPRTY=1 JORGSPL=壊"}}}), 1);
    ReadBack before;
    read("ebroken", before);
    ASSERT_EQ(read_ring("ebroken"), 1);
    Path *p = paths(entries()[0])[0];
    // a field node without a child list cannot be encoded
    DicData *bare = AllocDicData();
    bare->elt = new_dd_elt("ECAT");
    bare->bl_type = 2;
    int counter = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(create_object(bare, &counter, obuf_reset(), ldm_reset(), 2, 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "create_object : illegal data(body = NULL)\n");
    EXPECT_EQ(path_errno, -4201);
    free_dic_data(bare, 0);
    pathwrit_cleanup();
    // With one rendering, the sentinel's next and prev both point to it, so g is also the value
    // that mends the back link below.
    Gpath *g = p->gpaths->next;
    p->gpaths->prev = p->gpaths;  // the sentinel's back link is wrong
    testing::internal::CaptureStdout();
    EXPECT_EQ(path_write(h, "ebroken", ring), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "path_write : gpath structure broken\n");
    EXPECT_EQ(path_errno, -4301);
    p->gpaths->prev = g;
    ReadBack after;
    read("ebroken", after);
    EXPECT_TRUE(before.buf == after.buf);
    // a ring that failed can still be written once mended
    ASSERT_EQ(path_write(h, "ebroken", ring), 1);
    read("ebroken", after);
    EXPECT_TRUE(before.buf == after.buf);
}

TEST_F(PathIO, BadObjectsAreReported)
{
    // Two bytes of size, then the strings, numbered from 1: a is 1 and b is 2.
    const unsigned char ldm[] = {0, 6, 'a', 0, 'b', 0};
    struct Case {
        std::vector<unsigned char> obj;
        int code;
        const char *message;
    };
    // A value of 0x4E23, which is 20003, asks for local string 3, and only two exist. In the last
    // row the second field names itself, number 1, as its sibling, and is reported like a link
    // past the end.
    const Case cases[] = {
        {{0, 9, 0, 5, 1, 0xFF, 0xFF},
         -4101,
         "field_id_to_inf : illegal id = 1\n"},  // sibling past the end
        {{0, 12, 0, 5, 0, 0x4E, 0x23, 0xFF, 0xFF},
         -4103,
         "get_ldm : Illegal value\n"},  // no third string
        {{0, 12, 0, 5, 0, 0x1F, 0x00, 0xFF, 0xFF},
         -4103,
         "value_to_elt : illegal value\n"},  // no such symbol
        {{0, 14, 0, 5, 1, 0xFF, 0xFF, 0, 6, 1, 0xFF, 0xFF},
         -4101,
         "field_id_to_inf : illegal id = 1\n"},  // loop
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> obj = c.obj;
        // The size byte is set from the real length, so the sizes written in the table do not
        // count; the first row says 9 and has 7 bytes.
        obj[1] = static_cast<unsigned char>(obj.size());
        path_errno = 0;
        testing::internal::CaptureStdout();
        DicData *d = create_DicData(obj.data(), 0, ldm, nullptr, 2, 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(d, nullptr) << c.message;
        EXPECT_EQ(path_errno, c.code) << c.message;
        EXPECT_EQ(out.substr(0, strlen(c.message)), c.message);
    }
    EXPECT_EQ(field_id_to_inf(ldm, -1), nullptr);
    EXPECT_EQ(path_errno, -4102);
    EXPECT_STREQ(get_ldm(ldm, 2), "b");
}

TEST_F(PathIO, AllocationFailuresAreReportedNeverCrash)
{
    ASSERT_EQ(
        write("emem",
              {{verb, "CPRTY=1", {"GPRTY=1 JORGSPL=記憶", "GPRTY=2 JORGSPL=覚え"}},
               {"ECAT=N EINFL=N ESUBINFL=SP LOCAL=x", "CPRTY=2", {"GPRTY=1 JORGSPL=メモリ"}}}),
        1);
    ReadBack before;
    read("emem", before);
    int failures = 0;
    // Each round lets the failure come one step later, so over the rounds it can pass through the
    // read and then the write. Rounds that run into no failure have to succeed.
    for (int n = 0; n < 400; ++n) {
        testing::internal::CaptureStdout();
        dd_fail_after(n);
        int r = read_ring("emem");
        int w = r == 1 ? path_write(h, "emem", ring) : -1;
        dd_fail_after(-1);
        testing::internal::GetCapturedStdout();
        if (r != 1 || w != 1) {
            ++failures;
            EXPECT_EQ(path_errno, -4001) << n;
        }
        entry_list_free(ring);
        ring = nullptr;
        pathread_free_strings();
        EXPECT_EQ(dd_data_pool_state().count, 0) << n;
        EXPECT_EQ(path_pool_state().count, 0) << n;
    }
    EXPECT_GT(failures, 0);
    // whatever failed, the record is as it was
    ReadBack after;
    read("emem", after);
    // Rounds that succeed write the same bytes back and rounds that fail must write none, so one
    // comparison covers them all.
    EXPECT_TRUE(before.buf == after.buf);
}

TEST_F(PathIO, OwnRecordAloneAndARenderingTakenFromAnotherDictionary)
{
    ASSERT_EQ(write("ebe", {{"ECAT=AUX EINFL=AUX ESUBINFL=BE", "CPRTY=1", {"GPRTY=1 JORGSPL=だ"}}}),
              1);
    ASSERT_EQ(write("e's", {{"ECAT=N", "CPRTY=1", {"GPRTY=1 JORGSPL=の"}}}), 1);
    ASSERT_EQ(path_kread(h, "e's", &ring, &found), 1);
    EXPECT_EQ(found, 1);
    ASSERT_EQ(entries().size(), 1u);  // the further entry of be is not read
    entry_list_free(ring);
    ring = nullptr;
    ASSERT_EQ(path_kread(h, "ewas", &ring, &found), 1);
    EXPECT_EQ(found, 0);
    ASSERT_EQ(path_kread(h, "enothing", &ring, &found), 1);
    EXPECT_EQ(found, -1);

    std::string base2 = dir + "/other";
    ASSERT_EQ(create_user_dict(base2.c_str()), 1);
    DicHandle *h2 = D_Open(base2.c_str(), "e", "");
    ASSERT_NE(h2, nullptr);
    // write stores through h, so the handles are swapped for this one call. They are swapped back
    // before r is checked, because a failing ASSERT leaves the function and would otherwise leave
    // the wrong handle in the fixture.
    std::swap(h, h2);
    int r = write("etake", {{verb, "CPRTY=1", {"GPRTY=1 JORGSPL=取る", "GPRTY=2 JORGSPL=採る"}},
                            {"ECAT=N EINFL=N ESUBINFL=SP", "CPRTY=2", {"GPRTY=1 JORGSPL=取り"}}});
    std::swap(h, h2);
    ASSERT_EQ(r, 1);
    Entry *other = nullptr;
    int other_found = 0;
    ASSERT_EQ(path_read(h2, "etake", &other, &other_found), 1);
    // The leading c of the name is dropped, since path_read_and_add is given the name without it.
    // The string is a copy and outlives the ring freed on the next line.
    std::string cp = paths(other->next)[0]->cpname + 1;
    entry_list_free(other);
    // The sense comes from the other dictionary, but the given text replaces its two renderings.
    // found is -1 because h has no record of the key, even though a ring is made.
    ASSERT_EQ(path_read_and_add(h, "etake", &ring, &found, h2, cp.c_str(), "握る"), 1);
    EXPECT_EQ(found, -1);
    ASSERT_EQ(entries().size(), 1u);
    std::vector<Path *> ps = paths(entries()[0]);
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(texts(ps[0]), std::vector<std::string>{"握る"});
    EXPECT_STREQ(ps[0]->label, "動詞");
    EXPECT_EQ(ps[0]->cpname[0], 0);
    ASSERT_EQ(path_write(h, "etake", ring), 1) << path_errno << " " << d_errno;
    ASSERT_EQ(read_ring("etake"), 1);
    EXPECT_EQ(texts(paths(entries()[0])[0]), std::vector<std::string>{"握る"});
    D_Close(h2);
}

}  // namespace
