// Generation output records: per-sentence and per-request resets and the
// resolution of the alignment relations after the last generation group.
#include "builtins/gen_output.h"

GenOutput gen_output;

void gen_output_reset_sentence()
{
    gen_output.output_sentence[0] = 0;
    gen_output.output_length = 0;
    gen_output.scan_from = 0;
    gen_output.align_count = 0;
    gen_output.align_link_fill = 0;
    gen_output.align_text_fill = 0;
    gen_output.align_rel_fill = 0;
}

void gen_output_reset_request()
{
    gen_output.cand_count = 0;
    gen_output.case_note_count = 0;
    gen_output.code_list_count = 0;
    gen_output.slot_text_fill = 0;
}

// prev_title is cleared too: a title word ending one sentence must not put a
// blank before the first word of the next.
void gen_output_clear_spacing()
{
    gen_output.prev_verbatim = 0;
    gen_output.prev_title = 0;
    gen_output.prev_space_after = 0;
    gen_output.ends_alnum = 0;
}

void align_resolve_links()
{
    const int n = gen_output.align_count;
    for (int i = 0; i < n; ++i) {
        AlignmentRecord &r = gen_output.align[i];
        if (r.rels == nullptr)
            continue;
        for (int k = 0; k < r.rel_count; ++k) {
            AlignRelation &rel = r.rels[k];
            if (rel.nid <= 0)
                continue;
            for (int j = n - 1; j >= 0; --j) {
                if (gen_output.align[j].nid == rel.nid) {
                    rel.target = static_cast<std::uint8_t>(j);
                    break;
                }
            }
        }
    }
}
