// The basic dictionary the build imports: a sample of common words is
// present with a sensible first rendering for its part of speech.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/zembrik-import/text_codec.h"
#ifdef ZK_EJIDIC_BUILT
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_file.h"
#endif

namespace {

// First rendering of each headword's first sense of each word class,
// read from the generated source: key "head ECAT".
std::map<std::string, std::string> first_renderings(const std::string &path)
{
    std::map<std::string, std::string> first;
    std::ifstream in(path, std::ios::binary);
    std::string line, head, cat;
    while (std::getline(in, line)) {
        size_t b = line.find_first_not_of(' ');
        if (b == std::string::npos)
            continue;
        std::string t = line.substr(b);
        if (t.compare(0, 6, "entry ") == 0) {
            head = t.substr(6);
        } else if (t.compare(0, 2, "s ") == 0) {
            cat = t.compare(2, 2, "+N") == 0   ? "N"
                  : t.compare(2, 2, "+V") == 0 ? "V"
                  : t.compare(2, 2, "+A") == 0 ? (t.compare(2, 3, "+AV") == 0 ? "ADV" : "ADJ")
                  : t.find("ECAT=ADV") != std::string::npos ? "ADV"
                                                            : "?";
        } else if (t.compare(0, 2, "g ") == 0) {
            size_t j = t.find("JORGSPL=");
            std::string key = head + " " + cat;
            if (j != std::string::npos && !first.count(key))
                first[key] = t.substr(j + 8);
        }
    }
    return first;
}

struct SampleCase {
    const char *key;
    std::vector<const char8_t *> accepted;
};

const SampleCase kSamples[] = {
    {"pen N", {u8"ペン"}},           {"book N", {u8"本"}},
    {"eat V", {u8"食べる"}},         {"go V", {u8"行く"}},
    {"beautiful ADJ", {u8"美しい"}}, {"quickly ADV", {u8"速く", u8"早く", u8"素早く"}},
};

TEST(BasicDictionary, CommonWordsHaveSensibleFirstRenderings)
{
    std::map<std::string, std::string> first =
        first_renderings(std::string(ZK_BINARY_DIR) + "/data/basicdict/ejidic.src");
    ASSERT_GT(first.size(), 20000u);
    for (const SampleCase &c : kSamples) {
        auto it = first.find(c.key);
        ASSERT_NE(it, first.end()) << c.key;
        bool ok = false;
        for (const char8_t *a : c.accepted)
            ok = ok || it->second == std::string(u8v(a));
        EXPECT_TRUE(ok) << c.key << ": " << it->second;
    }
}

#ifdef ZK_EJIDIC_BUILT
// The dictionary the build wrote: the basic dictionary's kind and revision,
// the sample headwords and some of their forms as keys.
TEST(BasicDictionary, BuiltDictionaryHoldsTheSample)
{
    std::string base = std::string(ZK_ENGINE_DIR_DEFAULT) + "/EJIDIC";
    DicHandle *h = D_Open(base.c_str(), "r", "EJ");
    ASSERT_NE(h, nullptr) << base;
    EXPECT_EQ(h->kind[0], '1');
    EXPECT_EQ(h->revision, 3);
    static const char *const keys[] = {"epen",       "ebook",    "eeat",     "ego",
                                       "ebeautiful", "equickly", "ebooks",   "eate",
                                       "eeaten",     "ewent",    "echildren"};
    unsigned char data[2048];
    for (const char *k : keys)
        EXPECT_GT(D_SearchKey(h, k, data, sizeof data), 0) << k;
    EXPECT_EQ(D_Close(h), 1);
}
#endif

}  // namespace
