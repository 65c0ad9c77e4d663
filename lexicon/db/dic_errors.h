// The dictionary database's error codes, the values of d_errno, one row each:
// X(name, code, text), the codes from -3001 down without a gap; the text is
// what d_perror prints between "/* " and " */", "" for the codes that have no
// line (d_errtext's lines are made from it).  Code compares d_errno and
// returns codes by these names (DERR_KEY_ABSENT, not -3018); the numbers
// themselves are what the tools print and the callers of the library see.
#pragma once

// clang-format off
#define ZK_DIC_ERRORS(X) \
    X(DERR_BT_OPEN, -3001, "b-tree file open error") \
    X(DERR_BT_PERMISSION, -3002, "b-tree file permission error") \
    X(DERR_BT_SEEK, -3003, "b-tree file lseek error") \
    X(DERR_BT_READ, -3004, "b-tree file reed error") \
    X(DERR_BT_WRITE, -3005, "b-tree file write error") \
    X(DERR_DT_OPEN, -3006, "data file open error") \
    X(DERR_DT_PERMISSION, -3007, "data file permission error") \
    X(DERR_DT_SEEK, -3008, "data file lseek error") \
    X(DERR_DT_READ, -3009, "data file read error") \
    X(DERR_DT_WRITE, -3010, "data file write error") \
    X(DERR_FILE_NAME, -3011, "bad file name") \
    X(DERR_TOO_MANY_FILES, -3012, "too many dictionary files") \
    X(DERR_HANDLE, -3013, "bad dictionary file descriptor") \
    X(DERR_OPEN_MODE, -3014, "bad open mode") \
    X(DERR_BUFFER, -3015, "not enough buffer size") \
    X(DERR_PAGE_SIZE, -3016, "not enough page size") \
    X(DERR_KEY_EXISTS, -3017, "key already exists") \
    X(DERR_KEY_ABSENT, -3018, "key dose not exist") \
    X(DERR_KEY_NUMBER, -3019, "bad key number") \
    X(DERR_KEY_COUNT, -3020, "bad key count") \
    X(DERR_CP_LEAF, -3021, "bad CP leaf block") \
    X(DERR_BT_LEVEL, -3022, "bad b-tree level") \
    X(DERR_BT_SIZE, -3023, "bad b-tree file size") \
    X(DERR_DT_SIZE, -3024, "bad data file size") \
    X(DERR_BT_CONTROL, -3025, "bad b-tree control information") \
    X(DERR_DT_CONTROL, -3026, "bad data control information") \
    X(DERR_DATA_SIZE, -3027, "data size mismatch") \
    X(DERR_DATA_TYPE, -3028, "data type mismatch") \
    X(DERR_FILE_LOCKED, -3029, "file has been locked already") \
    X(DERR_FILE_NOT_LOCKED, -3030, "file is not locked") \
    X(DERR_BLOCK_LOCKED, -3031, "block has been locked already") \
    X(DERR_BLOCK_NOT_LOCKED, -3032, "block is not locked") \
    X(DERR_BT_LOCK_FLAG, -3033, "bad b-tree file lock flag") \
    X(DERR_DT_LOCK_FLAG, -3034, "bad data file lock flag") \
    X(DERR_PAGE_OFFSET, -3035, "bad page offset") \
    X(DERR_LOCK_FILE, -3036, "cannot create lock file") \
    X(DERR_LOCK_FLAG, -3037, "bad lock flag") \
    X(DERR_NO_DATA, -3038, "data does not exist") \
    X(DERR_CP_NAME, -3039, "bad CP name") \
    X(DERR_NO_FIELD, -3040, "field does not exist") \
    X(DERR_LANGUAGE, -3041, "bad language type") \
    X(DERR_ASM_ENTRY, -3042, "bad asm entry number") \
    X(DERR_TOO_MANY_LOCKED_KEYS, -3043, "too many locked key count") \
    X(DERR_NO_ENTRY, -3044, "entry does not exist") \
    X(DERR_CP_NUMBER, -3045, "bad CP number") \
    X(DERR_BAD_DATA, -3046, "bad data") \
    X(DERR_TOO_MANY_MS_BLOCKS, -3047, "too many MS blocks") \
    X(DERR_WRITE_FLAG, -3048, "bad flag (D_WriteKey)") \
    X(DERR_WRITE_AMN, -3049, "bad amn (D_WriteKey)") \
    X(DERR_WRITE_S_LENGTH, -3050, "bad s-block length (D_WriteKey)") \
    X(DERR_WRITE_NO_FF_DATA, -3051, "0xff data does not exis (D_WriteKey)") \
    X(DERR_WRITE_ORDINARY_CP, -3052, "connection to ordinary CP (D_WriteKey)") \
    X(DERR_UPDATE_NO_CP_AREA, -3053, "no CP area (D_UpdateCCPa)") \
    X(DERR_UPDATE_CP_AREA_SIZE, -3054, "invalid CP area size (D_UpdateCCPa)") \
    X(DERR_UPDATE_CP_AREA_NUMBER, -3055, "invalid CP area number (D_UpdateCCPa)") \
    X(DERR_GET_NO_CP_AREA, -3056, "no CP area (D_GetCCPdata)") \
    X(DERR_GET_CP_AREA_SIZE, -3057, "invalid CP area size (D_GetCCPdata)") \
    X(DERR_GET_CP_AREA_NUMBER, -3058, "invalid CP area number (D_GetCCPdata)") \
    X(DERR_NO_KEY_TYPE, -3059, "no key type data (D_KeyType)") \
    X(DERR_PRTY_FLAG, -3060, "bad flag (D_WritePrty)") \
    X(DERR_PRTY_FLAG_2, -3061, "bad flag (D__WritePrty)") \
    X(DERR_PRTY_DATA, -3062, "bad prty data (D_WritePrty)") \
    X(DERR_PRTY_DATA_2, -3063, "bad prty data 2 (D_WritePrty)") \
    X(DERR_PRTY_DATA_3, -3064, "bad prty data 3 (D_WritePrty)") \
    X(DERR_PRTY_DATA_4, -3065, "bad prty data 4 (D_WritePrty)") \
    X(DERR_PRTY_DATA_5, -3066, "bad prty data 5 (D_WritePrty)") \
    X(DERR_PRTY_DATA_6, -3067, "bad prty data 6 (D_WritePrty)") \
    X(DERR_PRTY_DATA_7, -3068, "bad prty data 7 (D_WritePrty)") \
    X(DERR_NOT_PERMITTED, -3069, "") \
    X(DERR_NO_MEMORY, -3070, "") \
    X(DERR_NO_FILES, -3071, "") \
    X(DERR_TOO_MANY_PARTS, -3072, "") \
    X(DERR_TOO_MANY, -3073, "")
// clang-format on

#define ZK_DIC_ERROR_NAME(name, code, text) name = code,
// Each row becomes an enumerator with its code written out, and the text is dropped. The enum is
// unscoped on purpose of use: the names convert to int by themselves, so they can be assigned to
// d_errno, returned from int functions and compared with plain codes without a cast.
enum DicError : int { ZK_DIC_ERRORS(ZK_DIC_ERROR_NAME) };
#undef ZK_DIC_ERROR_NAME

// The rows stand in code order, each once: code -3001 - i is row i.
namespace dic_error_order {
// Drops the code and keeps only the row's place in the table. The row_ prefix keeps these names
// apart from the DicError ones, which equal names in this namespace would hide.
#define ZK_DIC_ERROR_ROW(name, code, text) row_##name,
// With no values given, the compiler numbers the rows from 0 in table order: row_DERR_BT_OPEN is 0
// and row_DERR_KEY_ABSENT is 17. The closing enumerator, rows, comes out as the count of rows, 73.
enum Row { ZK_DIC_ERRORS(ZK_DIC_ERROR_ROW) rows };
#undef ZK_DIC_ERROR_ROW
// Compares the code written in a row with the one its position demands: row 17 must hold -3001 -
// 17 = -3018. A new row with code -3074 put in at that place would fail, and so would the rows
// pushed down behind it, each naming itself in the message. The semicolon belongs to the macro
// because the table puts nothing between its rows.
#define ZK_DIC_ERROR_IN_PLACE(name, code, text)                                                    \
    static_assert(code == -3001 - row_##name, #name " stands out of code order in ZK_DIC_ERRORS");
// The checks run at compile time in each source that includes this header. d_errtext depends on
// them, since it finds a text by position alone: with two rows swapped, each of the two codes
// would yield the other's message. A gap or a repeated code would shift the lookup in the same
// way.
ZK_DIC_ERRORS(ZK_DIC_ERROR_IN_PLACE)
#undef ZK_DIC_ERROR_IN_PLACE
}  // namespace dic_error_order

// Row 0 of the table, from which d_errtext counts: the row is DERR_FIRST - code. A row placed
// ahead of DERR_BT_OPEN does not build, because the order check ties row 0 to -3001; new codes go
// at the end.
constexpr int DERR_FIRST = DERR_BT_OPEN;  // -3001
// Names the last row by hand, so a row appended after DERR_TOO_MANY has to be named here instead.
// The codes run downwards, which makes this the smallest value: a code in the table satisfies code
// <= DERR_FIRST and code >= DERR_LAST.
constexpr int DERR_LAST = DERR_TOO_MANY;  // -3073
