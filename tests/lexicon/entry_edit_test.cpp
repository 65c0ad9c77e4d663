// Edits of record trees: values, fields, senses and renderings, priorities,
// local strings, and copying between two dictionaries.
#include "lexicon/entry_edit.h"

#include <functional>

#include "platform/message_box.h"
#include "record_fixture.h"

namespace {

// The fields of a chain as "NAME=v/v{...}", names resolved through the lmap.
std::string chain_text(const DicField *f, const LmapItem *l)
{
    std::string out;
    char buf[200];
    for (; f; f = f->next) {
        if (!out.empty())
            out += " ";
        dnumtostr(f->dnum, l, buf, sizeof buf);
        out += buf;
        for (const DicValue *v = f->values; v; v = v->next) {
            dnumtostr(v->dnum, l, buf, sizeof buf);
            out += (v == f->values ? "=" : "/") + std::string(buf);
        }
        if (f->child)
            out += "{" + chain_text(f->child, l) + "}";
    }
    return out;
}

// One line per sense: "s | c | g; g".
std::vector<std::string> tree_text(const ep *e)
{
    std::vector<std::string> out;
    for (const sp *s = e->sps; s; s = s->next) {
        std::string t =
            chain_text(s->fields, e->lmap) + " | " + chain_text(s->c->fields, e->lmap) + " |";
        for (const gp *g = s->c->gps; g; g = g->next)
            t += (g == s->c->gps ? " " : "; ") + chain_text(g->fields, s->c->lmap);
        out.push_back(t);
    }
    return out;
}

class EntryEdit : public RecordTest {
  public:
    void SetUp() override
    {
        RecordTest::SetUp();
        box_reset();
        box_set_echo(0);
    }
    void TearDown() override
    {
        ep_list_free(list);
        box_reset();
        RecordTest::TearDown();
    }
    ep *read_tree(const char *key)
    {
        ep_list_free(list);
        list = nullptr;
        EXPECT_EQ(dicread(&list, h, key), 1);
        return list;
    }
    std::string last_box() const { return box_last() ? box_last()->text : ""; }
    ep *list = nullptr;
};

// Only the c and g fields the cases touch; the CP name is left out.
const std::vector<PartSpec> two_senses = {
    {"ECAT=V EINFL=V ESUBINFL=ALL", "CPRTY=1", {"JORGSPL=走る GPRTY=1", "JORGSPL=駆ける GPRTY=2"}},
    {"ECAT=N EINFL=N ESUBINFL=SP TAGS=ta/tb/tc", "CPRTY=2", {"JORGSPL=走り GPRTY=1"}},
};

DicField *field(ep *e, int sense, const char *name)
{
    sp *s = e->sps;
    for (int i = 0; i < sense; ++i)
        s = s->next;
    for (DicField *f = s->fields; f; f = f->next) {
        char buf[64];
        dnumtostr(f->dnum, e->lmap, buf, sizeof buf);
        if (strcmp(buf, name) == 0)
            return f;
    }
    return nullptr;
}

TEST_F(EntryEdit, ValueAndFieldEdits)
{
    struct Case {
        const char *name;
        std::function<int(ep *)> edit;
        int result;
        const char *sense1;  // the second sense's s fields after the edit
        const char *box;
    };
    const Case cases[] = {
        {"change to a local text",
         [](ep *e) { return d_chgval(field(e, 1, "TAGS"), "tb", "new", &e->lmap); }, 1,
         "ECAT=N EINFL=N ESUBINFL=SP TAGS=ta/new/tc", ""},
        {"change a text not held",
         [](ep *e) { return d_chgval(field(e, 1, "ECAT"), "V", "ADJ", &e->lmap); }, -1,
         "ECAT=N EINFL=N ESUBINFL=SP TAGS=ta/tb/tc", "d_chgval cannot find V in values\n"},
        {"change an unknown text",
         [](ep *e) { return d_chgval(field(e, 1, "ECAT"), "zzz", "N", &e->lmap); }, -1,
         "ECAT=N EINFL=N ESUBINFL=SP TAGS=ta/tb/tc", "dstrtonum error(zzz) -1\n"},
        {"change no field", [](ep *e) { return d_chgval(nullptr, "a", "b", &e->lmap); }, -1,
         "ECAT=N EINFL=N ESUBINFL=SP TAGS=ta/tb/tc", "d_chgval fnp == NULL"},
        {"delete the second of three",
         [](ep *e) { return d_delval(field(e, 1, "TAGS"), "tb", e->lmap); }, 1,
         "ECAT=N EINFL=N ESUBINFL=SP TAGS=ta/tc", ""},
        {"delete a text not held",
         [](ep *e) { return d_delval(field(e, 1, "ECAT"), "V", e->lmap); }, -1,
         "ECAT=N EINFL=N ESUBINFL=SP TAGS=ta/tb/tc", "d_delval cannot find V in values\n"},
        {"add a value", [](ep *e) { return d_addval(field(e, 1, "ECAT"), "ADJ", &e->lmap); }, 1,
         "ECAT=N/ADJ EINFL=N ESUBINFL=SP TAGS=ta/tb/tc", ""},
        {"add to a field",
         [](ep *e) { return d_addfieldval(&e->sps->next->fields, &e->lmap, "ECAT", "V"); }, 1,
         "ECAT=N/V EINFL=N ESUBINFL=SP TAGS=ta/tb/tc", ""},
        {"add a new field",
         [](ep *e) { return d_addfieldval(&e->sps->next->fields, &e->lmap, "CNT", "C"); }, 1,
         "ECAT=N EINFL=N ESUBINFL=SP TAGS=ta/tb/tc CNT=C", ""},
        // a name that is not global is never found, so each call adds a field
        {"add a local field twice",
         [](ep *e) {
             d_addfieldval(&e->sps->next->fields, &e->lmap, "TAGS", "td");
             return d_addfieldval(&e->sps->next->fields, &e->lmap, "TAGS", "te");
         },
         1, "ECAT=N EINFL=N ESUBINFL=SP TAGS=ta/tb/tc TAGS=td TAGS=te", ""},
    };
    ASSERT_EQ(write("erun", two_senses), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        box_reset();
        box_set_echo(0);
        ep *e = read_tree("erun");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(c.edit(e), c.result);
        EXPECT_EQ(chain_text(e->sps->next->fields, e->lmap), c.sense1);
        EXPECT_EQ(last_box(), c.box);
    }
}

TEST_F(EntryEdit, DeletingSensesAndRenderings)
{
    ASSERT_EQ(write("erun", two_senses), 1);
    ep *e = read_tree("erun");
    sp *first = e->sps, *second = e->sps->next;
    // a rendering of a sense with two goes alone
    EXPECT_EQ(d_del_path(e, first, first->c->gps->next), 1);
    EXPECT_EQ(first->c->gp_count, 1);
    // the only rendering takes its sense with it
    EXPECT_EQ(d_del_path(e, second, second->c->gps), 1);
    EXPECT_EQ(e->sp_count, 1);
    EXPECT_EQ(e->sps->next, nullptr);
    EXPECT_EQ(d_del_path(e, nullptr, nullptr), -1);
    EXPECT_EQ(last_box(), "d_del_path Sblock NULL");
    sp other = {};
    EXPECT_EQ(d_del_path(e, &other, nullptr), -1);
    EXPECT_EQ(last_box(), "d_del_path cannot find Sblock");
    gp stray = {};
    first->c->gp_count = 2;  // so that the rendering is looked for
    EXPECT_EQ(d_del_path(e, first, &stray), -1);
    EXPECT_EQ(last_box(), "d_del_path cannot find Gblock");
    first->c->gp_count = 1;
    ASSERT_EQ(dicwrite(h, "erun", e), 1);
    e = read_tree("erun");
    ASSERT_EQ(tree_text(e).size(), 1u);
    EXPECT_NE(tree_text(e)[0].find("| JORGSPL=走る GPRTY=1"), std::string::npos) << tree_text(e)[0];
}

TEST_F(EntryEdit, PrioritiesAndLocalStrings)
{
    ASSERT_EQ(
        write("efly",
              {{"ECAT=V EINFL=V ESUBINFL=ALL LOCAL=la/lb", "", {"JORGSPL=飛ぶ", "JORGSPL=翔る"}},
               {"ECAT=N EINFL=N ESUBINFL=SP LOCAL=lc", "", {"JORGSPL=蝿 X=gone"}}}),
        1);
    ep *e = read_tree("efly");
    // the priorities are appended in list order
    ASSERT_EQ(d_renum_prty(e), 1);
    std::vector<std::string> t = tree_text(e);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NE(t[0].find("CPRTY=1 | JORGSPL=飛ぶ GPRTY=1; JORGSPL=翔る GPRTY=2"), std::string::npos)
        << t[0];
    EXPECT_NE(t[1].find("CPRTY=2 | JORGSPL=蝿 X=gone GPRTY=1"), std::string::npos) << t[1];
    // strings no value uses any more are collected; the others renumbered
    DicField *local = field(e, 0, "LOCAL");
    ASSERT_EQ(d_delval(local, "la", e->lmap), 1);
    ASSERT_EQ(lmap_gc(e), 1);
    int n = 0;
    EXPECT_EQ(dstrtonum(&n, e->lmap, "la"), -1);
    ASSERT_EQ(dstrtonum(&n, e->lmap, "lb"), 1);
    EXPECT_EQ(local->values->dnum, n);
    EXPECT_EQ(chain_text(e->sps->fields, e->lmap).find("LOCAL=lb"),
              chain_text(e->sps->fields, e->lmap).find("LOCAL="));
    int count = 0;
    for (const LmapItem *l = e->lmap; l; l = l->next)
        ++count;
    int used = 0;
    for (const char *s : {"lb", "lc"})
        used += dstrtonum(&n, e->lmap, s) == 1;
    EXPECT_EQ(used, 2);
    // lb, lc, the field name LOCAL and the two CP names (the c objects name
    // their CPs)
    EXPECT_EQ(count, 5);
    // a local number beyond the marking table
    e->sps->fields->dnum = static_cast<int16_t>(dnum_local_base + 1001);
    EXPECT_EQ(lmap_gc(e), -6);
}

TEST_F(EntryEdit, CopyIntoAnotherDictionary)
{
    std::string base2 = dir + "/target";
    ASSERT_EQ(create_user_dict(base2.c_str()), 1);
    DicHandle *h2 = D_Open(base2.c_str(), "e", "");
    ASSERT_NE(h2, nullptr);
    ASSERT_EQ(
        write("ecopy", {{"ECAT=V EINFL=V ESUBINFL=ALL USS{X=y} ONLYHERE=v1",
                         "CPRTY=1",
                         {"JORGSPL=写す GPRTY=1 GENCP=drop LOCALG=g1", "JORGSPL=複製 GPRTY=2"}}}),
        1);
    std::swap(h, h2);
    int r = write("ecopy", {{"ECAT=N EINFL=N ESUBINFL=SP", "CPRTY=1", {"JORGSPL=写し GPRTY=1"}}});
    std::swap(h, h2);
    ASSERT_EQ(r, 1);
    ep *src = read_tree("ecopy");
    list = nullptr;
    ep *dst = nullptr;
    ASSERT_EQ(dicread(&dst, h2, "ecopy"), 1);
    // the whole sense after the target's own one
    ASSERT_EQ(d_copy_path(dst->sps, dst, src->sps, nullptr), 1);
    // and one rendering alone at the head
    ASSERT_EQ(d_copy_path(nullptr, dst, src->sps, src->sps->c->gps->next), 1);
    EXPECT_EQ(dst->sp_count, 3);
    ASSERT_EQ(dicwrite(h2, "ecopy", dst), 1);
    ep_list_free(dst);
    dst = nullptr;
    ASSERT_EQ(dicread(&dst, h2, "ecopy"), 1);
    // Senses with equal s objects share an S-block, so the stored order is
    // by S-block; the priorities keep the order of the list.
    std::vector<std::string> t = tree_text(dst);
    ASSERT_EQ(t.size(), 3u);
    auto line = [&](const char *part) {
        for (const std::string &l : t)
            if (l.find(part) != std::string::npos)
                return l;
        return std::string("<none with ") + part + ">";
    };
    std::string one = line("CPRTY=1 "), two = line("CPRTY=2 "), three = line("CPRTY=3 ");
    // USS stays behind, the CP name is the target's own, GENCP stays behind
    EXPECT_EQ(one.substr(0, one.find(" | ")), "ECAT=V EINFL=V ESUBINFL=ALL ONLYHERE=v1");
    EXPECT_NE(one.find("| JORGSPL=複製 GPRTY=1"), std::string::npos) << one;
    EXPECT_NE(two.find("| JORGSPL=写し GPRTY=1"), std::string::npos) << two;
    EXPECT_NE(three.find("| JORGSPL=写す GPRTY=1 LOCALG=g1; JORGSPL=複製 GPRTY=2"),
              std::string::npos)
        << three;
    EXPECT_NE(three.find("CNAME=ccopy"), std::string::npos) << three;
    EXPECT_EQ(three.find("GENCP"), std::string::npos);
    EXPECT_EQ(three.find("USS"), std::string::npos);
    // the local strings moved into the target's maps
    int n = 0;
    EXPECT_EQ(dstrtonum(&n, dst->lmap, "v1"), 1);
    ep_list_free(dst);
    // a rendering that is not in the source sense: a sense without renderings
    ep *e2 = ep_new();
    e2->flags = ep_own;
    gp stray = {};
    ASSERT_EQ(d_copy_path(nullptr, e2, src->sps, &stray), 1);
    EXPECT_EQ(e2->sps->c->gps, nullptr);
    EXPECT_EQ(dicwrite(h2, "ecopy", e2), -5);
    EXPECT_EQ(d_copy_path(nullptr, nullptr, src->sps, nullptr), -1);
    EXPECT_EQ(last_box(), "d_copy_path arg2 NULL");
    EXPECT_EQ(d_copy_gpath(nullptr, e2->sps->c, nullptr), -1);
    EXPECT_EQ(last_box(), "d_copy_gpath arg3 NULL");
    ep_list_free(e2);
    list = src;
    D_Close(h2);
}

}  // namespace
