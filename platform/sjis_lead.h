// The Shift-JIS lead-byte test of the platform layer, which sits below
// core/ (whose is_sjis_lead in core/bytes.h the layers above use): a
// double-byte character starts with 0x81-0x9F or 0xE0-0xFC and is never split.
#pragma once

inline bool sjis_lead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
