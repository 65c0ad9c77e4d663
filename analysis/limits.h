// Capacity limits of the sentence analysis: every fixed table of the
// analysis module takes its size from here.
#pragma once

// Load arena and the directory buffer of the start-up.
constexpr int AM_LOAD_ARENA_SIZE = 50000;
constexpr int AM_LOAD_ALIGN = 8;  // alignment of every load_alloc block
constexpr int AM_DIRBUF_SIZE = 3000;
constexpr int AM_TABLE_FILE_COUNT = 20;  // sixteen table files + four free-case names

// The five analysis dictionaries.
constexpr int AM_DIC_SLOTS = 5;
constexpr int AM_PATH_MAX = 260;  // a dictionary base path with its NUL

// Reverse endings of unknown words.
constexpr int REVDATA_MAX = 50;
constexpr int REVDATA_TEXT = 10;   // 9 characters and the NUL
constexpr int REVDATA_LINE = 256;  // a line with its line break

// Symbol-list file "ARM.F".
constexpr int ARM_MAX_IDS = 511;
constexpr int ARM_NAME_MAX = 512;

// Connection matrix "AEMAT.F": rows 0 to 256, 256 bits each.
constexpr int EMAT_ROWS = 257;
constexpr int EMAT_ROW_BYTES = 32;
constexpr int EMAT_LINE_CHARS = 64;

// Lexical scan.
constexpr int LEX_MAX_TEXT = 1024;  // a sentence must be shorter
constexpr int LEX_MAX_TOKEN = 126;
constexpr int LEX_STATE_CODES = 36;    // code bytes of one dictionary lookup
constexpr int LEX_MAX_ENTRIES = 15;    // entries per dictionary
constexpr int LEX_MAX_PAIRS = 90;      // part-of-speech pairs of a word
constexpr int LEX_BITSET_WORDS = 6;    // 96 bits
constexpr int LEX_MAX_STATES = 80;     // pending states of one path
constexpr int LEX_KEYDATA_MAX = 2048;  // the largest key data a dictionary holds
constexpr int LEX_LONG_RUN = 60;       // a run of equal symbols this long is one word
constexpr int LEX_JOIN_WORDS = 4;      // words a multi-word headword may add to its first

// Word lattice.
constexpr int LAT_MAX_WORDS = 150;
constexpr int LAT_SPLIT_OBJECT_WORDS = 3;  // words of an object between a verb and its particle
constexpr int LAT_WORD_LIST = 10;
constexpr int LAT_VALUE_TEXT = 1500;  // a value name read or made by the passes, with its NUL

// Multi-word expressions and the text sentence reader.
constexpr int MWE_LISTS = 27;
constexpr int MWE_MAX_STARTS = 512;
constexpr int MWE_MAX_SPANS = 256;
constexpr int MWE_DETECT_STARTS = 1000;
constexpr int TEXT_SENTENCE_MAX = 1023;
constexpr int TEXT_ABBREV_SLOTS = 20;

// Decision tables.
constexpr int DT_MAX_COLUMNS = 20;
constexpr int DT_MAX_ROWS = 500;  // a 500th complete row fails the load
constexpr int DT_MAX_TESTS = 1500;
constexpr int DT_MAX_VALUES = 5000;
constexpr int DT_WORKBUF_BYTES = 21000;
constexpr int DT_UNION_MAX = 100;
constexpr int DT_EXPR_STACK = 64;
constexpr int DT_MEMO_SLOTS = 64;  // kept first-match answers of a table
constexpr int DT_MEMO_KEY = 12;    // key cells: the tested nodes' values and marks

// Categories.
constexpr int CAT_COUNT = 128;
constexpr int CAT_NONE = 127;  // no table row gave a category
constexpr int CAT_REPAIR = 9;  // the filter's repair category
constexpr int CAT_STRUCK = 999;
constexpr int CAT_MAX_CELLS = 100;
constexpr int CAT_MAX_RUNS = 99;
constexpr int CAT_LINE_CHARS = 512;

// Case frames and the valency tables they copy.
constexpr int CF_MAX_FRAMES = 1000;
constexpr int CF_MAX_SLOTS = 2700;
constexpr int CF_FRAME_SLOTS = 10;
constexpr int CF_ORDER_SLOTS = 7;  // slots named by a FrameList entry's order
constexpr int CF_POOL_CELLS = 50000;
constexpr int CF_POOL_LAST = 49998;  // last cell a value may take
constexpr int CF_FRAMELIST_MAX = 500;
constexpr int VTBL_NAME_BLOCK = 10240;  // name block of one table, a NUL to spare
constexpr int PSET_MAX_NAMES = 134;     // pattern names 1 .. 134
constexpr int PSET_NAME_TEXT = 626;     // their text, NULs included
constexpr int PSET_MAX_RECORDS = 1000;  // records of the three pattern sets with their ends
constexpr int PSET_SKIP_LINE = 200;
constexpr int PSET_RECORD_CHARS = 1024;
constexpr int PSET_WORD_CHARS = 50;
constexpr int LIST_RESULT_CELLS = 101;  // a result list of at most 100 values and its end
constexpr int CASE_ROLES = 6;           // SUB IOB DOB PREP COMP CONJ
constexpr int VERB_PATTERNS = 15;
constexpr int VQ_COLUMNS = 50;  // query and output records
constexpr int VQ_ENGLISH_IDS = 100;
constexpr int VQ_JAPANESE_IDS = 40;
constexpr int VQ_FORMS = 20;
constexpr int VQ_RESULT_CELLS = 1000;  // a gathered ROWID list: 999 values and its end

// Chart arcs.
constexpr int ARC_MAX = 150;  // arc ids 0 .. 149
constexpr int ARC_FIELDS = 21;
constexpr int ARC_LIST_CELLS = 40;  // a vertex list: 39 arcs and its end
constexpr int ARC_MAX_VERTICES = 150;
constexpr int ARC_WINDOW_ENTRIES = 10;

// Free-case tables.
constexpr int FC_TABLES = 5;
constexpr int FC_COLUMNS = 50;  // 49 columns and the end mark
constexpr int FC_MAX_ROWS = 700;
constexpr int FC_POOL_CELLS = 19998;
constexpr int16_t FC_CELL_END = -10000;
constexpr int FC_UNION_MAX = FC_MAX_ROWS;  // distinct values of one column over the rows

// Chart construction and readings.
constexpr int LATB_CANDIDATES = 400;      // sense and translation candidates of one word
constexpr int LATB_FIRST_CANDIDATE = 10;  // their numbers start here
constexpr int LATB_RECORDS = AM_DIC_SLOTS * LEX_MAX_ENTRIES;  // record candidates of one word
constexpr int LATB_SUBLIST = 130;                             // 129 candidate numbers and the end
constexpr int LATB_TEXT_POOL = 20480;                         // candidate data of one word
constexpr int LATB_UNPACKED_POOL = 40960;                     // unpacked s objects of one word
constexpr int LATB_BLOCK_BUFFER = 32000;                      // one A-block
constexpr int LATB_PAIR_SENSES = 127;                         // sense serials of one pair
constexpr int LATB_WORD_READINGS = 2999;                      // readings of one word
constexpr int LATB_RECORD_SENSES = 320;                       // sense candidates of one record
constexpr int LATB_SENSE_PARTS = 320;                         // translation candidates of one sense
constexpr int LATB_READING_PARTS = 998;                       // parts of one reading
constexpr int LATB_LDM_STRINGS = 900;                         // local strings of one record
constexpr int LATB_KEY_TEXT = 128;       // an entry key's headword with its NUL
// The entry keys of one sentence: the list's head and at most one key for
// each entry of each word.
constexpr int LATB_ENTRY_KEYS = 1 + LAT_MAX_WORDS * LATB_RECORDS;
constexpr int LATB_CANDIDATE_KEY = 126;  // a candidate's headword; longer ones are left empty
constexpr int LATB_CP_NAME = 59;
constexpr int LATB_SURFACE = 1023;     // a word's surface text
constexpr int LATB_NUMBER_TEXT = 126;  // the text of NVALUE
