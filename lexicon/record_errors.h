// The d_errno codes the record layer sets, by name.
#pragma once

enum RecordError {
    err_open_mode = -3014,       // "bad open mode"
    err_buffer = -3015,          // "not enough buffer size"
    err_absent = -3018,          // "key dose not exist"
    err_cp_leaf = -3021,         // "bad CP leaf block"
    err_type = -3028,            // "data type mismatch"
    err_not_locked = -3032,      // "block is not locked"
    err_no_data = -3038,         // "data does not exist"
    err_cp_name = -3039,         // "bad CP name"
    err_no_field = -3040,        // "field does not exist"
    err_cp_number = -3045,       // "bad CP number"
    err_bad_data = -3046,        // "bad data"
    err_bad_flag = -3048,        // "bad flag (D_WriteKey)"
    err_bad_amn = -3049,         // "bad amn (D_WriteKey)"
    err_s_length = -3050,        // "bad s-block length (D_WriteKey)"
    err_no_memory = -3070,       // no text
    err_too_many_parts = -3072,  // no text
    err_too_many = -3073,        // no text
};
