// Capacity limits of the rule engine.
#pragma once

// Requests, results and the engine's lifecycle.
constexpr int MAX_SOURCE_WORDS = 200;       // SourceWord records per sentence
constexpr int SOURCE_TEXT_SIZE = 3000;      // work, sentence, output and pass-through buffers
constexpr int SETTINGS_BUFFER_SIZE = 8200;  // the engine's copy of a settings packet
constexpr int TRANS_CTL_COPY_SIZE = 64;     // the engine's copy of a trans_ctl item
constexpr int DIC_PATH_SIZE = 200;          // one dictionary base path with its NUL
constexpr int ENGINE_DIR_SIZE = 200;        // the engine directory
constexpr int ENGINE_DIR_MAP_LIMIT = 93;    // longest engine directory for the symbol map
constexpr int OUTCOME_LOG_SIZE = 1000;      // entries of the sentence outcome log

// Generation set-up.
constexpr int MAX_RULE_GROUPS = 30;        // RuleGroup records
constexpr int GROUP_MAP_SIZE = 101;        // group numbers 1..100
constexpr int GEN_MODULE_RECORDS = 100;    // generation RuleModule records
constexpr int GEN_MODULE_LINK_LIMIT = 98;  // a link bringing the count to this fails
constexpr int GROUP_LIST_NAMES = 50;       // names per list of a group
constexpr int GEN_FIELD_MAX = 198;         // GFIELD symbols kept
constexpr int KKTABLE_ROWS = 148;          // conjugation rewrite rows
constexpr int KKTABLE_RECORD_SIZE = 1022;  // one record of "SINF.F"
constexpr int KKTABLE_ELEMENT_SIZE = 30;   // one element of a record, NUL included
constexpr int EGGIF_TEXT_SIZE = 5000;      // characters kept from EGGIF
constexpr int GEN_FIRST_GROUP = 1;         // configured group range
constexpr int GEN_LAST_GROUP = 99;
constexpr int GEN_TEXT_POOL = 16384;  // module paths and conjugation texts

// Generation driver.
constexpr int WALK_REPEAT_LIMIT = 1000;  // passes on one constituent
constexpr int WALK_STACK_SIZE = 800;
constexpr int WALK_CALL_DEPTH = 50;      // return points of a walk
constexpr int WALK_STEP_LIMIT = 200000;  // steps of one walk before it fails
constexpr int ORDER_LIST_SIZE = 100;     // daughters before / after a head

// Compiled rule modules and their linking.
constexpr int RULE_MODULE_NAMES = 76;      // modules the rule list and rule groups may name
constexpr int RULE_IMAGE_IDS = 255;        // images that may be linked in one process (ids 1..255)
constexpr int RULE_CONST_INDEX_BITS = 24;  // low bits of a constant handle: the node's index
constexpr int RULE_CONST_KIND = 100;       // argument kind byte of a constant
constexpr int RULE_MAX_ARGS = 50;          // an instruction with this many arguments is refused
constexpr int RULE_GUARD_NODES = 4096;     // rule nodes of all guard runs or chains
constexpr int RULE_GUARD_CELLS = 16384;    // guards of all linked images, and their tests
constexpr int RULE_GUARD_SECTIONS = 16;    // sections of a node with a guard
constexpr int RULE_GUARD_PATHS = 1024;     // distinct guard paths of one image that share a lookup

// Matcher.
constexpr int MATCH_STACK_SIZE = 50;       // MatchEntry records
constexpr int MATCH_POSITION_SLOTS = 500;  // position_stack slots
constexpr int MATCH_NODE_FRAMES = 200;     // NodeFrame records
constexpr int MATCH_CHOICE_POINTS = 100;   // ChoicePoint records
constexpr int MATCH_NO_REGISTER = 255;     // retry byte: no register to unbind

// The built-in table.
constexpr int BUILTIN_SLOTS = 364;  // slots 0 .. 363

// Rule variables.
constexpr int VAR_REGISTERS = 200;

// Rule-set driver.
constexpr int RULESET_SLOTS = 100;         // RuleModule slots of the rule list
constexpr int RULESET_NAME_BUFFER = 2000;  // bytes of rule-set names
constexpr int RULESET_CALL_DEPTH = 50;     // RuleCallFrame records
constexpr int RULESET_CYCLE_FACTOR = 100;  // cycle factor when the setting is -1

// Symbol table.
constexpr int SYM_MAX = 10000;          // codes 0 .. 9999
constexpr int SYM_NUMBER_COUNT = 1000;  // codes 0 .. 999 are the numbers "0" .. "999"
constexpr int SYM_EMPTY_NAME = 1000;    // the code of the empty name
constexpr int SYM_FIRST_NAME = 1001;    // the grammar's names start here
constexpr int SYM_NAME_POOL = 80000;    // bytes of name text, NULs included
constexpr int SYM_SEQ_POOL = 10000;     // cells of compound part lists, end marks included
constexpr int SYM_PERM_HASH = 8000;     // slots of the permanent hash
constexpr int SYM_INDEX_SLOTS =
    1 << 15;  // slots of the index of every code in use (a power of two above SYM_MAX)
constexpr int SYM_TEMP_TOUCHED =
    512;  // index slots a sentence fills before its reset clears all temporaries
constexpr int SYM_MAX_TEXT = 1501;    // longest name or compound text
constexpr int SYM_HASH_TEXT = 1500;   // bytes of a name that the hash reads
constexpr int SYM_HASH_SEQ = 101;     // codes of a part list that the hash reads
constexpr int SYM_MAX_SEQ = 501;      // longest code list of the idseq helpers
constexpr int SYM_LOOKUP_PARTS = 10;  // parts of a compound that lookup and intern accept
constexpr int SYM_MAP_PARTS = 99;     // parts of a compound in a symbol map file
constexpr int SYM_MAP_TOKEN = 1500;   // token buffer of the symbol map loader

// Feature structures and pools.
constexpr int FS_BUCKETS = 50;            // bucket heads of a FeatureStruct
constexpr int FS_POOL_WORDS = 80000;      // words of the FeatureStruct pool
constexpr int FS_POOL_RESERVE = 100;      // words at the pool's end never given out
constexpr int FS_STATIC_NODES = 20000;    // FeatureNodes ready before the heap is used
constexpr int FS_BLOCK_NODES = 5000;      // FeatureNodes per heap block
constexpr int FS_MAX_BLOCKS = 100;        // heap blocks per request
constexpr int VALUE_POOL_CELLS = 250000;  // cells of the ValuePool
constexpr int VALUE_POOL_LAST = 249998;   // first cell at which writers refuse a value

// Text form parser and record decoder.
constexpr int FS_TEXT_NAME_MAX = 49;       // an attribute name of this length is an error
constexpr int FS_TEXT_ITEM_MAX = 51;       // longest value item of the text form
constexpr int FS_TEXT_NESTED_MAX = 95;     // nested attributes remembered per body
constexpr int FS_BLOB_MAX_FIELDS = 256;    // fields of one DicObject
constexpr int FS_BLOB_LOCAL_BASE = 20000;  // numbers above this index the local string map

// Framed table files.
constexpr int FRAME_BYTES = 299;  // logical bytes per frame
