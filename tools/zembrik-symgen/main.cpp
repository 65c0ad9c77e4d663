// zembrik-symgen: compiles the grammar's symbol list (UTF-8 text in the
// symbol map format) into the constant preset symbol table, a C++ source
// linked into the engine, and writes the same list as the engine's symbol
// map file (Shift-JIS, one symbol a line).
//
//   zembrik-symgen SOURCE.map PRESET.cpp EJMAP
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <string>
#include <vector>

#include "core/symbols.h"
#include "tools/cli/cli_options.h"

namespace {

struct Token {
    std::string text;  // Shift-JIS
    int line;
};

const char *source_name;

int fail_at(int line, const char *what, const std::string &token)
{
    fprintf(stderr, "%s:%d: %s: %s\n", source_name, line, what, token.c_str());
    return -1;
}

bool to_sjis(const std::string &utf8, std::string *out)
{
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::vector<char> buf(utf8.size() * 2 + 4);
    char *in = const_cast<char *>(utf8.data());
    size_t in_left = utf8.size();
    char *o = buf.data();
    size_t o_left = buf.size();
    size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        return false;
    out->assign(buf.data(), static_cast<size_t>(o - buf.data()));
    return true;
}

// The tokens of the source with their line numbers, by the rules of the
// engine's token reader.
int read_tokens(FILE *f, std::vector<Token> *tokens)
{
    int line = 1;
    int start_line = 1;
    std::string cur;
    int c;
    auto flush = [&]() -> int {
        if (cur.empty())
            return 0;
        Token t;
        if (!to_sjis(cur, &t.text))
            return fail_at(start_line, "not convertible to Shift-JIS", cur);
        if (t.text.size() >= SYM_MAP_TOKEN)
            return fail_at(start_line, "symbol longer than 1499 bytes", cur);
        t.line = start_line;
        tokens->push_back(t);
        cur.clear();
        return 0;
    };
    while ((c = getc(f)) != EOF) {
        if (c == '/') {
            int d = getc(f);
            if (d == '*') {
                int open_line = line;
                int prev = 0;
                for (;;) {
                    int e = getc(f);
                    if (e == EOF)
                        return fail_at(open_line, "comment not closed", "/*");
                    if (e == '\n')
                        line++;
                    if (prev == '*' && e == '/')
                        break;
                    prev = e;
                }
                continue;
            }
            if (d != EOF)
                ungetc(d, f);
        }
        if (c == '\r')
            continue;
        if (c == ' ' || c == '\t' || c == '\n') {
            if (flush() < 0)
                return -1;
            if (c == '\n')
                line++;
            continue;
        }
        if (cur.empty())
            start_line = line;
        cur += static_cast<char>(c);
    }
    return flush();
}

// Enters the tokens into the table in order, naming the line of a bad one.
int build_table(const std::vector<Token> &tokens)
{
    sym_load_map(nullptr);
    for (const Token &t : tokens) {
        SymbolId id;
        if (sym_lookup(t.text.c_str(), &id) >= 0)
            return fail_at(t.line, "symbol listed twice", t.text);
        if (strchr(t.text.c_str(), '=')) {
            SymbolId parts[SYM_MAP_PARTS + 1];
            if (sym_split_compound(t.text.c_str(), parts, SYM_MAP_PARTS, 0) < 0)
                return fail_at(t.line,
                               "compound with a part not listed before it, or more than 99 parts",
                               t.text);
            if (sym_add_seq(parts) < 0)
                return fail_at(t.line, "symbol table full", t.text);
        } else if (sym_add_name(t.text.c_str()) < 0) {
            return fail_at(t.line, "symbol table full", t.text);
        }
    }
    sym_table.next_id = sym_table.perm_count;
    return 0;
}

template <typename T>
void write_array(FILE *out, const char *decl, const T *cells, int n)
{
    fprintf(out, "%s = {", decl);
    if (n == 0)
        fputs("-1", out);
    for (int i = 0; i < n; i++)
        fprintf(out, "%s%d,", i % 16 == 0 ? "\n    " : " ", static_cast<int>(cells[i]));
    fputs("\n};\n", out);
}

int write_preset(const char *path)
{
    FILE *out = fopen(path, "w");
    if (!out) {
        fprintf(stderr, "%s: %s\n", path, strerror(errno));
        return -1;
    }
    const SymbolTable &T = sym_table;
    int n = T.perm_count;
    std::vector<uint8_t> kinds(static_cast<size_t>(n));
    std::vector<int32_t> offsets(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        kinds[i] = T.entries[i].kind;
        offsets[i] =
            kinds[i] == SYM_KIND_NAME
                ? static_cast<int32_t>(static_cast<const char *>(T.entries[i].data) - T.name_pool)
                : static_cast<int32_t>(static_cast<const SymbolId *>(T.entries[i].data) -
                                       T.seq_pool);
    }
    fprintf(out, "// Generated by zembrik-symgen from the grammar's symbol list; do not edit.\n");
    fprintf(out, "#include \"core/symbols.h\"\n\nnamespace {\n\n");
    std::vector<unsigned char> name_bytes(T.name_pool, T.name_pool + T.name_fill);
    write_array(out, "const unsigned char names[]", name_bytes.data(), T.name_fill);
    write_array(out, "const SymbolId seqs[]", T.seq_pool, T.seq_fill);
    write_array(out, "const uint8_t kinds[]", kinds.data(), n);
    write_array(out, "const int32_t offsets[]", offsets.data(), n);
    write_array(out, "const int16_t perm_hash[SYM_PERM_HASH]", T.perm_hash, SYM_PERM_HASH);
    fprintf(out, "\n}  // namespace\n\n");
    fprintf(out,
            "extern const SymbolPreset sym_preset_image = {%d, %d, %d, reinterpret_cast<const char "
            "*>(names),\n"
            "                                              seqs, kinds, offsets, perm_hash};\n",
            n, T.name_fill, T.seq_fill);
    return fclose(out) == 0 ? 0 : -1;
}

int write_map(const char *path, const std::vector<Token> &tokens)
{
    FILE *out = fopen(path, "wb");
    if (!out) {
        fprintf(stderr, "%s: %s\n", path, strerror(errno));
        return -1;
    }
    fputs("/* generated from the grammar's symbol list */\n", out);
    for (const Token &t : tokens)
        fprintf(out, "%s\n", t.text.c_str());
    return fclose(out) == 0 ? 0 : -1;
}

// The map file read back by the engine's loader must give the same table.
int check_map(const char *path)
{
    static int16_t built_hash[SYM_PERM_HASH];
    int16_t built_count = sym_table.perm_count;
    memcpy(built_hash, sym_table.perm_hash, sizeof built_hash);
    FILE *f = fopen(path, "rb");
    int r = f ? sym_load_map(f) : -100;
    if (f)
        fclose(f);
    if (r != 1 || sym_table.perm_count != built_count ||
        memcmp(built_hash, sym_table.perm_hash, sizeof built_hash)) {
        fprintf(stderr, "%s: the symbol map does not load back to the same table\n", path);
        return -1;
    }
    return 0;
}

}  // namespace

const CliUsage usage = {
    "zembrik-symgen",
    "SOURCE.map PRESET.cpp EJMAP",
    "Builds the preset symbol table (C++) and the symbol map file from the symbol source.",
    {},
    nullptr,
};

int main(int argc, char **argv)
{
    CliArgs args;
    if (int status = cli_parse_operands(usage, argc, argv, args, 3); status >= 0)
        return status;
    argv = const_cast<char **>(args.operands.data()) - 1;
    source_name = argv[1];
    FILE *f = fopen(argv[1], "rb");
    if (!f) {
        fprintf(stderr, "%s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    std::vector<Token> tokens;
    int r = read_tokens(f, &tokens);
    fclose(f);
    if (r < 0 || build_table(tokens) < 0 || write_map(argv[3], tokens) < 0 ||
        check_map(argv[3]) < 0 || write_preset(argv[2]) < 0)
        return 1;
    printf("symbols: %d (names %d bytes, compound parts %d cells)\n", sym_table.perm_count,
           sym_table.name_fill, sym_table.seq_fill);
    return 0;
}
