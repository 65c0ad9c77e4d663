// Unpacking of base templates: the object streamed without a build must be
// byte for byte what a build of the same fields gives (root fields but the
// template's name in chain order, each with its subtree, then the template's
// fields), for flat and nested objects, a name anywhere on the root chain,
// chains stored out of order, damaged links and full objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/symbols.h"
#include "lexicon/dic_fields.h"
#include "lexicon/dic_object.h"

namespace {

// One stored field: its number, child and sibling links as stored (child 0:
// none) and values.
struct RawField {
    // Written as two bytes, high byte first.
    int dnum;
    // Links are positions in the stored order, counted from 0. Field 0 starts the root chain and
    // so is no link's target, which frees 0 to mean none.
    int child;
    int sibling;
    std::vector<int> values;
};

std::vector<unsigned char> raw_object(const std::vector<RawField> &fields)
{
    // Room for the object's length, filled in last; it counts these two bytes too. One field with
    // number 5, sibling 1 and value 7 is stored as 0 5 1 0 7 FF FF, and the length is 9.
    std::vector<unsigned char> o(2);
    for (const RawField &f : fields) {
        o.push_back(static_cast<unsigned char>(f.dnum >> 8));
        o.push_back(static_cast<unsigned char>(f.dnum));
        // The child byte is stored negated, which tells it from the sibling byte that follows:
        // child 1 becomes FF and child 5 becomes FB. Without a child the byte is left out.
        if (f.child > 0)
            o.push_back(static_cast<unsigned char>(-f.child & 0xFF));
        o.push_back(static_cast<unsigned char>(f.sibling));
        for (int v : f.values) {
            o.push_back(static_cast<unsigned char>(v >> 8));
            o.push_back(static_cast<unsigned char>(v));
        }
        o.push_back(0xFF);
        o.push_back(0xFF);
    }
    put_be16(static_cast<int>(o.size()), o.data());
    return o;
}

int id(const char *name)
{
    // The expectation only records a failure, so an unknown name still returns its negative
    // number.
    int n = dnum_global(name);
    EXPECT_GE(n, 0) << name;
    return n;
}

// What a build of the unpacked fields emits: -1 when the build fails.
int built_unpack(const unsigned char *obj, const char *list, const char *name, unsigned char *out,
                 int cap)
{
    // The slow reference: parse, build field by field, emit. It gives 1, or -1 when building or
    // emitting fails, or -2 when the object does not parse, and the streamed call must return the
    // same code.
    ObjTree t;
    if (obj_parse(obj, &t) < 0)
        return -2;
    int at = obj_find_root(&t, id(list));
    ObjBuild b;
    objb_init(&b);
    int steps = 0;
    // The step limit ends a looping chain after count + 1 fields. With three fields linked 0, 1,
    // 2, 1 and so on, four are visited, and field 2 is added just once.
    for (int i = t.count > 0 ? 0 : -1; i >= 0 && i < t.count && steps++ <= t.count;) {
        if (i != at && objb_add_tree(&b, -1, &t, i, false) < 0)
            return -1;
        i = t.fields[i].sibling > 0 ? t.fields[i].sibling : -1;
    }
    // The template's fields as its text gives them: "A=x/y;B=z".
    std::string text = base_template_text(list, name);
    // For "A=x/y;B=z" the first round has end 5 and eq 1 and adds x and y; the next starts at p 6,
    // finds no ';' and takes the text's size, 9, as its end.
    for (size_t p = 0; p < text.size();) {
        size_t end = text.find(';', p), eq = text.find('=', p);
        if (end == std::string::npos)
            end = text.size();
        int f = objb_add(&b, -1, id(text.substr(p, eq - p).c_str()));
        if (f < 0)
            return -1;
        for (size_t v = eq + 1; v < end;) {
            // The search may run into a later field, so it is held to this one's end: in
            // "A=x;B=y/z" the first '/' is at 7, but the value x ends at 3.
            size_t slash = std::min(text.find('/', v), end);
            if (objb_value(&b, f, id(text.substr(v, slash - v).c_str())) < 0)
                return -1;
            v = slash + 1;
        }
        p = end + 1;
    }
    return objb_emit(&b, out, cap) < 0 ? -1 : 1;
}

class Unpack : public testing::Test {
  protected:
    void SetUp() override
    {
        // Symbols are loaded first because the tests look up their field numbers by name.
        ASSERT_EQ(sym_init_preset(), 1);
        dic_fields_reset();
    }
};

TEST_F(Unpack, StreamedObjectIsTheBuiltOne)
{
    const int sbase = id("SBASE"), gbase = id("GBASE"), nc = id("NC"), vy = id("VY");
    const int a = id("JINFL"), b = id("EINFL"), c = id("OCN"), d = id("SB");
    static const struct {
        const char *what;
        bool s_list;
        const char *name;
    } lists[] = {{"s", true, "NC"}, {"g", false, "VY"}};
    // The placeholders let one table serve both lists; they are replaced below by SBASE and NC, or
    // by GBASE and VY.
    struct Case {
        const char *what;
        std::vector<RawField> fields;  // the list field's dnum is -1, its value -2
    };
    // Links read as positions: in the grandchildren case the root chain is 0, 4, 5, field 0 has
    // children 1 and 3, and 2 lies below 1. In the child loop case field 1 is its own child.
    std::vector<Case> cases = {
        {"the name alone", {{-1, 0, 0, {-2}}}},
        {"name first, flat", {{-1, 0, 1, {-2}}, {a, 0, 2, {1, 2}}, {b, 0, 0, {}}}},
        {"name last", {{a, 0, 1, {3}}, {b, 0, 2, {4, 5, 6}}, {-1, 0, 0, {-2}}}},
        {"name between", {{a, 0, 1, {3}}, {-1, 0, 2, {-2}}, {b, 0, 0, {7}}}},
        {"children and grandchildren",
         {{a, 1, 4, {1}},
          {b, 2, 3, {2}},
          {c, 0, 0, {3}},
          {d, 0, 0, {}},
          {-1, 0, 5, {-2}},
          {c, 6, 0, {9}},
          {d, 0, 0, {8}}}},
        {"root chain out of stored order",
         {{a, 0, 3, {1}}, {b, 0, 0, {2}}, {-1, 0, 1, {-2}}, {c, 0, 2, {}}}},
        {"child link past the end", {{a, 5, 1, {1}}, {-1, 0, 0, {-2}}}},
        {"root chain loop", {{a, 0, 1, {1}}, {-1, 0, 2, {-2}}, {b, 0, 1, {2}}}},
        {"child loop", {{a, 1, 2, {1}}, {b, 1, 0, {2}}, {-1, 0, 0, {-2}}}},
    };
    // As many fields as an object holds: the template's push it past.
    Case full{"full", {{-1, 0, 1, {-2}}}};
    // One flat chain of siblings, with the last link 0 to end it.
    for (int i = 1; i < obj_fields_max; ++i)
        full.fields.push_back({a, 0, i + 1 < obj_fields_max ? i + 1 : 0, {i}});
    cases.push_back(full);
    for (const auto &l : lists) {
        for (const Case &k : cases) {
            std::vector<RawField> fields = k.fields;
            for (RawField &f : fields) {
                if (f.dnum == -1)
                    f.dnum = l.s_list ? sbase : gbase;
                for (int &v : f.values)
                    if (v == -2)
                        v = l.s_list ? nc : vy;
            }
            std::vector<unsigned char> obj = raw_object(fields);
            // A cap of 2 has room for the length bytes and nothing more. Running out of room must
            // give the same code on both sides.
            for (int cap : {8192, 40, 2}) {
                std::vector<unsigned char> want(8192, 0xAA), got(8192, 0xAA);
                int w = built_unpack(obj.data(), l.s_list ? "SBASE" : "GBASE", l.name, want.data(),
                                     cap);
                int r = l.s_list ? D_UnpackSBase(obj.data(), got.data(), cap)
                                 : D_UnpackGBase(obj.data(), got.data(), cap);
                std::string where =
                    std::string(l.what) + ": " + k.what + ", cap " + std::to_string(cap);
                ASSERT_EQ(r, w) << where;
                // Only a successful result is compared byte by byte, and only up to its own stored
                // length, as the rest of each buffer is filler.
                if (w == 1) {
                    EXPECT_EQ(
                        std::vector<unsigned char>(got.begin(), got.begin() + obj_size(got.data())),
                        std::vector<unsigned char>(want.begin(),
                                                   want.begin() + obj_size(want.data())))
                        << where;
                }
            }
        }
    }
}

TEST_F(Unpack, ObjectWithoutATemplateIsCopied)
{
    // There is no SBASE field at all here, so the object comes through unchanged with result 0
    // instead of 1.
    std::vector<unsigned char> plain = raw_object({{id("JINFL"), 0, 0, {1}}});
    std::vector<unsigned char> out(64, 0);
    EXPECT_EQ(D_UnpackSBase(plain.data(), out.data(), static_cast<int>(out.size())), 0);
    EXPECT_EQ(
        std::vector<unsigned char>(out.begin(), out.begin() + static_cast<long>(plain.size())),
        plain);
    // Here SBASE is present but JINFL names no template, which is also 0 and not an error.
    std::vector<unsigned char> unknown = raw_object({{id("SBASE"), 0, 0, {id("JINFL")}}});
    EXPECT_EQ(D_UnpackSBase(unknown.data(), out.data(), static_cast<int>(out.size())), 0);
}

}  // namespace
