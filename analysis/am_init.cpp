// Start-up of the analysis table module: the paths of the table files in
// the directory buffer, and A_INIT, which loads every analysis table.
#include <cstring>

#include "analysis/am_init.h"
#include "analysis/case_frame.h"
#include "analysis/category.h"
#include "analysis/dtable.h"
#include "analysis/freecase.h"
#include "analysis/lex_scan.h"
#include "core/symbols.h"
#include "core/vocab.h"

// The index is the table slot, so the order must match AmTableFile: entry 10, "ACMAT.F", is
// AM_F_ACMAT.
static const char *const am_file_names[AM_TABLE_FILE_COUNT] = {
    "AECC1.F",  "AECC2.F",    "ANPS1.F",  "ANPS2.F", "XJVTBL.F", "XEVTBL.F", "XVMTBL.F",
    "XPSET1.F", "XVMSFT.F",   "XJMSFT.F", "ACMAT.F", "AEMAT.F",  "AQID.F",   "AFOD.F",
    "ARM.F",    "AREVDATA.F", "ATBL.F",   "NTBL.F",  "NMTBL.F",  "VTBL.F",
};

// Both outputs of a start-up failure: the standard output and the
// engine's error stream.
static void am_report(const char *fmt, const char *arg)
{
    std::printf(fmt, arg);
    std::fprintf(stderr, fmt, arg);
}

// Packs the full paths one after another into am.dirbuf and points am.table_path at them. Building
// them again overwrites the texts that earlier pointers refer to.
static int am_build_paths(const char *engine_dir)
{
    am.dirbuf_fill = 0;
    if (!engine_dir)
        engine_dir = "";
    for (int i = 0; i < AM_TABLE_FILE_COUNT; ++i) {
        // Directory, slash, name and terminator: "/eng" with "ATBL.F" needs 4 + 1 + 6 + 1 = 12
        // bytes. The snprintf below therefore has exactly the room it needs.
        int need =
            static_cast<int>(std::strlen(engine_dir) + 1 + std::strlen(am_file_names[i]) + 1);
        // Tested before anything is written; paths that fill the buffer to its last byte still
        // fit.
        if (am.dirbuf_fill + need > AM_DIRBUF_SIZE) {
            std::printf("ADIRBUF[%d] overflow\n", AM_DIRBUF_SIZE);
            std::fprintf(stderr, "ADIRBUF[%d] overflow\n", AM_DIRBUF_SIZE);
            return -100;
        }
        char *p = am.dirbuf + am.dirbuf_fill;
        std::snprintf(p, need, "%s/%s", engine_dir, am_file_names[i]);
        am.table_path[i] = p;
        am.dirbuf_fill += need;
    }
    return 1;
}

int am_load_emat(const char *path)
{
    std::printf("MAT -> %s\n", path);
    std::FILE *f = std::fopen(path, "rb");
    if (!f) {
        am_report("AM: %s: CANNOT OPEN\n", path);
        return -100;
    }
    int r = emat_load(f);
    std::fclose(f);
    return r == 1 ? 1 : -100;
}

// Collects the ids of the blank-separated names in the file. It gives 1 in every case, and without
// a path or a readable file arm_ids is left as it was.
int arm_load(const char *path)
{
    if (!path || !*path)
        return 1;
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return 1;
    int16_t *ids = am.arm_ids;
    int n = 0;
    char name[ARM_NAME_MAX + 1];
    int len = 0;
    bool too_long = false;
    int ch;
    do {
        ch = std::fgetc(f);
        // The end of the file counts as a separator, so a last name without a newline is still
        // stored. The continue below goes to the loop's test, which then ends the loop.
        if (ch == EOF || ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') {
            // Names past ARM_MAX_IDS are dropped, which leaves the extra last cell of arm_ids free
            // for the closing -1.
            if (len > 0 && !too_long && n < ARM_MAX_IDS) {
                name[len] = 0;
                SymbolId id;
                // A name that the symbol table does not know takes up no place in the list.
                if (sym_lookup(name, &id) >= 0)
                    ids[n++] = id;
            }
            len = 0;
            too_long = false;
            continue;
        }
        if (len < ARM_NAME_MAX - 1)
            name[len++] = static_cast<char>(ch);
        else
            too_long = true;  // a name of 512 characters or more is skipped
    } while (ch != EOF);
    ids[n] = -1;
    std::fclose(f);
    return 1;
}

// Gives 1 whatever happens, so a missing decision table does not stop the start-up.
int am_load_table(int slot)
{
    const char *path = am_table_path(slot);
    DecisionTable *t = am_decision_table(slot);
    if (!path || !t) {
        std::printf("Table don't load\n");
        return 1;
    }
    std::printf("TABLE -> %s loading now ...\n", path);
    std::FILE *f = std::fopen(path, "rb");
    if (!f) {
        std::printf("%s: no such file\n", path);
        return 1;
    }
    // A table that fails to read counts as a table without rows.
    if (dtable_read(t, f) != 1)
        dtable_clear(t);
    std::fclose(f);
    return 1;
}

static int am_load_cmat()
{
    const char *path = am_table_path(AM_F_ACMAT);
    std::printf("CMATF -> %s\n", path);
    std::FILE *f = std::fopen(path, "rb");
    if (!f) {
        am_report("AM: CANNOT OPEN: %s\n", path);
        return -100;
    }
    cmat_load(f);
    std::fclose(f);
    return 1;
}

// Runs the loading steps in turn and returns at the first that fails, leaving in place what was
// loaded before it. The result is 1, -10 when the dictionaries do not open, or -100 for any other
// step.
int A_INIT(int16_t amode, const DicSet *dicset)
{
    // Starts the arena over: memory handed out by load_alloc before this call will be given out
    // again, so old pointers into it must no longer be used.
    am.arena_fill = 0;
    am.amode = amode;
    if (amode != 2) {
        std::printf("AM: ILLEGAL AMODE: A_INIT()\n");
        std::fprintf(stderr, "AM: ILLEGAL AMODE: A_INIT()\n");
    }
    // Has to come before the loaders, since they take their paths from am.table_path, which this
    // fills.
    if (am_build_paths(am.engine_dir) < 0)
        return -100;
    if (am_load_emat(am_table_path(AM_F_AEMAT)) < 0)
        return -100;
    if (am_open_dicts(dicset) < 0)
        return -10;
    // The order of the two tests matters: revdata_load runs only when the open has succeeded.
    if (am_open_revdata(am_table_path(AM_F_AREVDATA)) < 0 || revdata_load() < 0)
        return -100;
    if (init_symbol_ids(1) == -100)
        return -100;
    static const int tables[] = {AM_F_AECC1, AM_F_AECC2, AM_F_ANPS1,
                                 AM_F_ANPS2, AM_F_AQID,  AM_F_AFOD};
    for (int t : tables)
        am_load_table(t);
    if (am_load_cmat() < 0)
        return -100;
    if (vtbl_load(am_table_path(AM_F_XJVTBL), am_table_path(AM_F_XEVTBL),
                  am_table_path(AM_F_XVMTBL), am_table_path(AM_F_XPSET1),
                  am_table_path(AM_F_XVMSFT), am_table_path(AM_F_XJMSFT)) == -100)
        return -100;
    // The free-case tables are compiled in.
    if (freecase_install(freecase_content) < 0)
        return -100;
    // The result needs no test, because arm_load answers 1 even without a file.
    arm_load(am_table_path(AM_F_ARM));
    return 1;
}
