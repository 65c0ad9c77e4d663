// zembrik-dict: create, list, look up and check a dictionary.
//   zembrik-dict create BASE       an empty user dictionary BASE.bt / BASE.dt
//   zembrik-dict keys BASE         every key, one a line, in UTF-8
//   zembrik-dict lookup BASE KEY   the key's data and the blocks it points at
//   zembrik-dict check BASE        integrity check; prints the key count
// KEY is the whole key in UTF-8, kind letter first ("eapple", "cCP001").
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lexicon/bytes.h"
#include "lexicon/db/btree.h"
#include "lexicon/db/dic_block.h"
#include "lexicon/db/dic_errno.h"
#include "lexicon/db/dic_file.h"
#include "platform/text_convert.h"

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: zembrik-dict create BASE | keys BASE | lookup BASE KEY | check BASE\n");
    return 2;
}

std::string utf8(const char *sjis) { return sjis_to_utf8_lossy(sjis); }

// The reason of the last database failure as one line.
std::string failure()
{
    const char *t = d_errtext(d_errno);
    std::string s = t ? t : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return "d_errno " + std::to_string(d_errno) + (s.empty() ? "" : " " + s);
}

DicHandle *open_read(const char *base)
{
    DicHandle *h = D_Open(base, "r", "");
    if (!h)
        std::fprintf(stderr, "zembrik-dict: %s: cannot open (%s)\n", base, failure().c_str());
    return h;
}

void hex_dump(const unsigned char *b, int n, const char *indent)
{
    for (int i = 0; i < n; i += 16) {
        std::printf("%s%04x ", indent, i);
        for (int j = i; j < i + 16; j++)
            j < n ? std::printf(" %02x", b[j]) : std::printf("   ");
        std::printf("  ");
        for (int j = i; j < i + 16 && j < n; j++)
            std::putchar(b[j] >= 0x20 && b[j] < 0x7F ? b[j] : '.');
        std::putchar('\n');
    }
}

// One KeyEntry of a headword's KeyData.
struct KeyEntryView {
    int kind, number;
    std::vector<int> pairs;
    uint32_t addr;
    int entry;
};

// Splits a headword's KeyData into its pairs and entries; false when its
// lengths do not add up.
bool parse_keydata(const unsigned char *d, int len, std::vector<uint32_t> &pairs, std::vector<KeyEntryView> &entries)
{
    int at = 0;
    if (len < 2)
        return false;
    int n = d[at++];
    if (at + 4 * n + 1 > len)
        return false;
    for (int i = 0; i < n; i++, at += 4)
        pairs.push_back(get_u32be(d + at));
    int e = d[at++];
    for (int i = 0; i < e; i++) {
        if (at + 2 > len)
            return false;
        KeyEntryView v;
        v.kind = d[at] >> 6;
        v.number = d[at] & 0x3F;
        int k = d[at + 1];
        at += 2;
        if (at + k + 5 > len)
            return false;
        for (int j = 0; j < k; j++) {
            if (d[at + j] >= n)
                return false;
            v.pairs.push_back(d[at + j]);
        }
        at += k;
        v.addr = get_u32be(d + at);
        v.entry = d[at + 4];
        at += 5;
        entries.push_back(v);
    }
    return at == len;
}

// Reads the block at addr and checks its letter; the size or -1 with why.
int read_block_as(DicHandle *h, uint32_t addr, char letter, std::vector<unsigned char> &buf, std::string &why)
{
    buf.resize(datasz);
    int n = D_ReadBlock(h, addr, buf.data(), datasz);
    if (n < 0) {
        why = "block at " + std::to_string(addr) + ": " + failure();
        return -1;
    }
    if (buf[0] != letter) {
        why = "block at " + std::to_string(addr) + " is not an " + letter + "-block";
        return -1;
    }
    return n;
}

int cmd_create(const char *base)
{
    switch (create_user_dict(base)) {
    case 1:
        return 0;
    case dic_create_exists:
        std::fprintf(stderr, "zembrik-dict: %s: the dictionary's files exist\n", base);
        return 1;
    default:
        std::fprintf(stderr, "zembrik-dict: %s: cannot create the dictionary\n", base);
        return 1;
    }
}

int print_key(const char *key, const unsigned char *, int, void *)
{
    std::printf("%s\n", utf8(key).c_str());
    return 0;
}

int cmd_keys(const char *base)
{
    DicHandle *h = open_read(base);
    if (!h)
        return 1;
    int r = D_BtForEach(h, print_key, nullptr);
    if (r != 0)
        std::fprintf(stderr, "zembrik-dict: %s: %s\n", base, failure().c_str());
    D_Close(h);
    return r == 0 ? 0 : 1;
}

int cmd_lookup(const char *base, const char *key_utf8)
{
    std::string key;
    if (utf8_to_sjis(key_utf8, key) < 0) {
        std::fprintf(stderr, "zembrik-dict: the key is not valid UTF-8 text of code page 932\n");
        return 1;
    }
    DicHandle *h = open_read(base);
    if (!h)
        return 1;
    static unsigned char data[bt_page_size];
    int n = D_SearchKey(h, key.c_str(), data, sizeof data);
    int status = 0;
    std::vector<unsigned char> block;
    std::string why;
    if (n < 0) {
        std::fprintf(stderr, "zembrik-dict: %s: %s\n", base, failure().c_str());
        status = 1;
    } else if (n == 0) {
        std::printf("%s: not found\n", key_utf8);
        status = 1;
    } else if (key[0] == 'c') {
        uint32_t addr = get_u32be(data);
        std::printf("%s: G-block at %u\n", key_utf8, addr);
        int size = read_block_as(h, addr, 'G', block, why);
        if (size < 0)
            std::printf("  %s\n", why.c_str());
        else
            hex_dump(block.data(), size, "  ");
    } else {
        std::vector<uint32_t> pairs;
        std::vector<KeyEntryView> entries;
        std::printf("%s: %d bytes of key data\n", key_utf8, n);
        if (!parse_keydata(data, n, pairs, entries)) {
            std::printf("  key data does not parse\n");
            hex_dump(data, n, "  ");
            status = 1;
        }
        for (size_t i = 0; i < pairs.size(); i++)
            std::printf("  pair %zu: %u=%u\n", i, pairs[i] & 0xFFFF, pairs[i] >> 16);
        for (const auto &e : entries) {
            std::printf("  entry: kind %d, number %d, A-block at %u, entry %d, pairs", e.kind, e.number, e.addr, e.entry);
            for (int p : e.pairs)
                std::printf(" %d", p);
            std::printf("\n");
            int size = read_block_as(h, e.addr, 'A', block, why);
            if (size < 0)
                std::printf("    %s\n", why.c_str());
            else
                hex_dump(block.data(), size, "    ");
        }
    }
    D_Close(h);
    return status;
}

struct CheckState {
    DicHandle *h;
    std::string why;
};

// Every key's data points at blocks of its kind.
int check_key_data(const char *key, const unsigned char *data, int len, void *ctx)
{
    auto *c = static_cast<CheckState *>(ctx);
    std::vector<unsigned char> block;
    std::string why;
    if (key[0] == 'c') {
        if (len != 4) {
            c->why = "key " + utf8(key) + ": CP data is not 4 bytes";
            return 1;
        }
        if (read_block_as(c->h, get_u32be(data), 'G', block, why) < 0) {
            c->why = "key " + utf8(key) + ": " + why;
            return 1;
        }
        return 0;
    }
    std::vector<uint32_t> pairs;
    std::vector<KeyEntryView> entries;
    if (!parse_keydata(data, len, pairs, entries)) {
        c->why = "key " + utf8(key) + ": key data does not parse";
        return 1;
    }
    for (const auto &e : entries)
        if (read_block_as(c->h, e.addr, 'A', block, why) < 0) {
            c->why = "key " + utf8(key) + ": " + why;
            return 1;
        }
    return 0;
}

int cmd_check(const char *base)
{
    DicHandle *h = open_read(base);
    if (!h)
        return 1;
    char why[256] = "";
    long keys = 0, blocks = 0;
    int status = 0;
    if (D_BtCheck(h, &keys, why, sizeof why) < 0) {
        std::printf("%s: index damaged: %s (%s)\n", base, why, failure().c_str());
        status = 1;
    } else if (D_CheckBlocks(h, &blocks, why, sizeof why) < 0) {
        std::printf("%s: data file damaged: %s (%s)\n", base, why, failure().c_str());
        status = 1;
    } else {
        CheckState c{h, {}};
        if (D_BtForEach(h, check_key_data, &c) != 0) {
            std::printf("%s: %s\n", base, c.why.empty() ? failure().c_str() : c.why.c_str());
            status = 1;
        }
    }
    if (status == 0)
        std::printf("%ld keys, %ld blocks, language %s, kind %s, revision %d\n", keys, blocks, h->lang, h->kind,
                    h->revision);
    D_Close(h);
    return status;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    std::string cmd = argv[1];
    if (cmd == "create" && argc == 3)
        return cmd_create(argv[2]);
    if (cmd == "keys" && argc == 3)
        return cmd_keys(argv[2]);
    if (cmd == "lookup" && argc == 4)
        return cmd_lookup(argv[2], argv[3]);
    if (cmd == "check" && argc == 3)
        return cmd_check(argv[2]);
    return usage();
}
