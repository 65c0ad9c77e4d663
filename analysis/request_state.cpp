/*
 * Defines the shared request state and finds the kept hint items by tag.
 */
#include "analysis/request_state.h"

SourceWordTable source_word_table;
EngineOptions engine_options = {0, 1, 0, 0, 0, 0};
RequestContext request_context;

int hint_slot(int tag)
{
    if (tag < 'd' || tag > 'o' || tag == 'l')
        return -1;
    // Tags after 'l' move down one place: 'k' gives 7 and 'm' gives 8.
    return tag < 'l' ? tag - 'd' : tag - 'd' - 1;
}

const unsigned char *request_hint(int tag)
{
    int s = hint_slot(tag);
    return s < 0 ? nullptr : request_context.hints[s];
}
