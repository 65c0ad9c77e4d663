// Start-up of the analysis table module ("AM"): the load arena, the paths
// of the table files, the five analysis dictionaries, the reverse endings
// of unknown words and the loading of every analysis table.
#pragma once

#include <cstdint>
#include <cstdio>

#include "analysis/dicset.h"
#include "analysis/limits.h"

struct DicHandle;

// Dictionary slots of the scan.
enum AmDicSlot {
    AM_DIC_MANAGEMENT = 0,
    AM_DIC_BASIC = 1,
    AM_DIC_USER1 = 2,
    AM_DIC_USER2 = 3,
    AM_DIC_USER3 = 4,
};

// Table files in the order of the directory buffer.
enum AmTableFile {
    AM_F_AECC1,
    AM_F_AECC2,
    AM_F_ANPS1,
    AM_F_ANPS2,
    AM_F_XJVTBL,
    AM_F_XEVTBL,
    AM_F_XVMTBL,
    AM_F_XPSET1,
    AM_F_XVMSFT,
    AM_F_XJMSFT,
    AM_F_ACMAT,
    AM_F_AEMAT,
    AM_F_AQID,
    AM_F_AFOD,
    AM_F_ARM,
    AM_F_AREVDATA,
    AM_F_ATBL,
    AM_F_NTBL,
    AM_F_NMTBL,
    AM_F_VTBL,
};

// One reverse ending of unknown words.
struct RevDataEntry {
    char ending[REVDATA_TEXT];  // written back to front
    char tag[REVDATA_TEXT];     // section tag, such as "_verbed"
    int32_t form;               // 1 to 7; -1 fresh
};

struct AmModule {
    alignas(8) unsigned char load_arena[AM_LOAD_ARENA_SIZE];
    int32_t arena_fill;
    char dirbuf[AM_DIRBUF_SIZE];
    int32_t dirbuf_fill;
    const char *table_path[AM_TABLE_FILE_COUNT];
    DicHandle *dic[AM_DIC_SLOTS];
    char user_path[3][AM_PATH_MAX];  // paths of the open user dictionaries
    char user_want[3][AM_PATH_MAX];  // paths of the user dictionaries asked for
    long user_retry_ms[3];           // when one that did not open is tried again
    RevDataEntry revdata[REVDATA_MAX];
    int16_t revdata_count;
    std::FILE *revdata_file;
    int16_t amode;
    int16_t arm_ids[ARM_MAX_IDS + 1];  // known names of "ARM.F", -1 ended; nothing reads them
    const char *engine_dir;            // set by the engine before A_INIT
};

extern AmModule am;

void am_reset_module();

int A_INIT(int16_t amode, const DicSet *dicset);
int am_open_dicts(const DicSet *dicset);
int am_open_system_dicts(const DicSet *dicset);
int am_open_user_dicts(const DicSet *dicset);
int am_close_user_dicts();
// Sets the path of user dictionary n (0 to 2; "" none) and opens it; one
// that does not open now (a writer's commit, a full disk) is tried again
// at the next sentence, at most once a second, instead of being dropped
// for the session.
void am_set_user_dict(int n, const char *path);
void am_retry_user_dicts();
// Around the analysis of one sentence: its lookups and the reads of the
// records they found see one state of every user dictionary.
void am_read_begin();
void am_read_end();
int am_close_system_dicts();
int am_load_emat(const char *path);
int am_open_revdata(const char *path);
int revdata_load();
int am_load_table(int slot);
int arm_load(const char *path);

void *load_alloc(int n);
void *load_alloc_2(int n);

// The table-parameter file "ASETF" of the engine directory: lines "T<n>:"
// name, "D<n>:" directory of table slot n (0 to AM_TABLE_FILE_COUNT - 1;
// copies in the load arena, null for an empty text) and "F<n>:" the n-th of
// the five table-name settings (n from 1), blanks and control characters
// removed.  Prints the settings; 1, 0 when the file cannot be opened, -100
// when the arena has no room for a name setting.
constexpr int AM_ASETF_NAMES = 5;
extern const char *am_asetf_names[AM_ASETF_NAMES];
int am_read_asetf(const char **slots, const char **dirs);

// The engine directory the table paths are built in.
void am_set_engine_dir(const char *dir);

// Full path of a table file of the directory buffer, or null.
const char *am_table_path(int file);
