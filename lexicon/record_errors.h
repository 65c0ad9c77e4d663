// The record layer's short names of the d_errno codes it sets
// (lexicon/db/dic_errors.h holds every code).
#pragma once

#include "lexicon/db/dic_errors.h"

enum RecordError {
    err_open_mode = DERR_OPEN_MODE,
    err_buffer = DERR_BUFFER,
    err_absent = DERR_KEY_ABSENT,
    err_cp_leaf = DERR_CP_LEAF,
    err_type = DERR_DATA_TYPE,
    err_not_locked = DERR_BLOCK_NOT_LOCKED,
    err_no_data = DERR_NO_DATA,
    err_cp_name = DERR_CP_NAME,
    err_no_field = DERR_NO_FIELD,
    err_cp_number = DERR_CP_NUMBER,
    err_bad_data = DERR_BAD_DATA,
    err_bad_flag = DERR_WRITE_FLAG,
    err_bad_amn = DERR_WRITE_AMN,
    err_s_length = DERR_WRITE_S_LENGTH,
    err_no_memory = DERR_NO_MEMORY,
    err_too_many_parts = DERR_TOO_MANY_PARTS,
    err_too_many = DERR_TOO_MANY,
};
