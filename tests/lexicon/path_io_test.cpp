// Entry rings read from a dictionary and written back.
#include <cstdio>

#include "lexicon/dic_data.h"
#include "lexicon/entry_order.h"
#include "lexicon/path_read.h"
#include "lexicon/path_write.h"
#include "record_fixture.h"

namespace {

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
        entry_list_free(ring);
        pathread_free_strings();
        pathwrit_cleanup();
        // every record went back to its pool
        EXPECT_EQ(dd_data_pool_state().count, 0);
        EXPECT_EQ(path_pool_state().count, 0);
        EXPECT_EQ(entry_pool_state().count, 0);
        RecordTest::TearDown();
    }
    int read_ring(const char *key)
    {
        entry_list_free(ring);
        ring = nullptr;
        return path_read(h, key, &ring, &found);
    }
    std::vector<Entry *> entries() const
    {
        std::vector<Entry *> out;
        for (Entry *e = ring ? ring->next : nullptr; e && e != ring; e = e->next)
            out.push_back(e);
        return out;
    }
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
    ASSERT_EQ(write("ewrite", {{verb, "CPRTY=1", {"NKTYPE=GODAN GPRTY=1 JORGSPL=書く", "GPRTY=2 JORGSPL=記す"}},
                               {"ECAT=N EINFL=N ESUBINFL=SP LOCAL=abc", "X{Y=zz} CPRTY=2 CBCOPY=T",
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
    EXPECT_EQ(find_dic_data(ps[0]->fields, "CPRTY", 0), nullptr);
    EXPECT_EQ(find_dic_data(ps[0]->fields, "CNAME", 0), nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(path_write(h, "ewrite", ring), 1) << path_errno << " " << d_errno;
        ReadBack after;
        read("ewrite", after);
        ASSERT_EQ(after.items, before.items);
        EXPECT_TRUE(before.buf == after.buf);
    }
}

}  // namespace
