// Capacity limits of the rule engine.
#pragma once

// Requests, results and the engine's lifecycle.
constexpr int MAX_SOURCE_WORDS = 200;        // SourceWord records per sentence
constexpr int SOURCE_TEXT_SIZE = 3000;       // work, sentence, output and pass-through buffers
constexpr int SETTINGS_BUFFER_SIZE = 8200;   // the engine's copy of a settings packet
constexpr int TRANS_CTL_COPY_SIZE = 64;      // the engine's copy of a trans_ctl item
constexpr int DIC_PATH_SIZE = 200;           // one dictionary base path with its NUL
constexpr int ENGINE_DIR_SIZE = 200;         // the engine directory
constexpr int ENGINE_DIR_MAP_LIMIT = 93;     // longest engine directory for the symbol map
constexpr int OUTCOME_LOG_SIZE = 1000;       // entries of the sentence outcome log

// Generation set-up.
constexpr int MAX_RULE_GROUPS = 30;          // RuleGroup records
constexpr int GROUP_MAP_SIZE = 101;          // group numbers 1..100
constexpr int GEN_MODULE_RECORDS = 100;      // generation RuleModule records
constexpr int GEN_MODULE_LINK_LIMIT = 98;    // a link bringing the count to this fails
constexpr int GROUP_LIST_NAMES = 50;         // names per list of a group
constexpr int GEN_FIELD_MAX = 198;           // GFIELD symbols kept
constexpr int KKTABLE_ROWS = 148;            // conjugation rewrite rows
constexpr int KKTABLE_RECORD_SIZE = 1022;    // one record of "SINF.F"
constexpr int KKTABLE_ELEMENT_SIZE = 30;     // one element of a record, NUL included
constexpr int EGGIF_TEXT_SIZE = 5000;        // characters kept from EGGIF
constexpr int GEN_FIRST_GROUP = 1;           // configured group range
constexpr int GEN_LAST_GROUP = 99;
constexpr int GEN_TEXT_POOL = 16384;        // module paths and conjugation texts

// Generation driver.
constexpr int WALK_REPEAT_LIMIT = 1000;      // passes on one constituent
constexpr int WALK_STACK_SIZE = 800;
constexpr int WALK_CALL_DEPTH = 50;          // return points of a walk
constexpr int WALK_STEP_LIMIT = 200000;      // steps of one walk before it fails
constexpr int ORDER_LIST_SIZE = 100;         // daughters before / after a head

// Compiled rule modules and their linking.
constexpr int RULE_MODULE_NAMES = 76;     // modules the rule list and rule groups may name
constexpr int RULE_IMAGE_IDS = 255;       // images that may be linked in one process (ids 1..255)
constexpr int RULE_CONST_INDEX_BITS = 24; // low bits of a constant handle: the node's index
constexpr int RULE_CONST_KIND = 100;      // argument kind byte of a constant
constexpr int RULE_MAX_ARGS = 50;         // an instruction with this many arguments is refused

// Matcher.
constexpr int MATCH_STACK_SIZE = 50;      // MatchEntry records
constexpr int MATCH_POSITION_SLOTS = 500; // position_stack slots
constexpr int MATCH_NODE_FRAMES = 200;    // NodeFrame records
constexpr int MATCH_CHOICE_POINTS = 100;  // ChoicePoint records
constexpr int MATCH_NO_REGISTER = 255;    // retry byte: no register to unbind

// Rule variables.
constexpr int VAR_REGISTERS = 200;

// Rule-set driver.
constexpr int RULESET_SLOTS = 100;        // RuleModule slots of the rule list
constexpr int RULESET_NAME_BUFFER = 2000; // bytes of rule-set names
constexpr int RULESET_CALL_DEPTH = 50;    // RuleCallFrame records
constexpr int RULESET_CYCLE_FACTOR = 100; // cycle factor when the setting is -1
