/*
 * Builds a small chart straight into the engine's global tables, turns its lists and chains into
 * text, and drives routines through their call slots. A test calls chart_env_reset first, since
 * the pool, registers and pending edits are shared by all tests. For an edit, rule_begin, the
 * routine calls and rule_end follow in that order, because rule_end applies what was requested
 * since rule_begin.
 */
#include "tests/builtins/chart_env.h"

#include <cstring>

#include "builtins/chart_routines.h"
#include "engine/gen_driver.h"
#include "interpreter/ruleset_driver.h"

// No end mark is added here, so the caller passes -1 or 0 as the last value.
std::int16_t *make_list(std::initializer_list<int> cells)
{
    std::int16_t *at = &value_pool.cells[value_pool.fill];
    for (int v : cells)
        value_pool.cells[value_pool.fill++] = static_cast<std::int16_t>(v);
    return at;
}

FeatureStruct *item_fs(const char *text)
{
    std::string name;
    for (const char *p = text;; ++p) {
        if (*p && !std::strchr("#.{},", *p)) {
            name += *p;
            continue;
        }
        // Storing the name before the end test also interns one that runs up to the end of the
        // text.
        if (!name.empty())
            sym(name.c_str());
        name.clear();
        if (!*p)
            break;
    }
    return parse_fs(text);
}

void chart_env_reset(int n)
{
    reading_env_reset();
    gen_vocab_init();
    // The children field takes the pool index that the next make_list fills, so these two
    // statements must keep their order.
    chart.cells[0] = {-1, -1, -1, -1, value_pool.fill};
    make_list({1, -1});
    chart.items[0] = {nullptr,        -1, 0, make_list({-1}), make_list({0}), make_list({-1}),
                      make_list({-1})};
    for (int k = 1; k <= n; ++k) {
        chart.cells[k] = {static_cast<std::int16_t>(k == 1 ? -1 : k - 1),
                          static_cast<std::int16_t>(k == n ? -1 : k + 1),
                          static_cast<std::int16_t>(k), 0, -1};
        std::string text = "#NID.{" + std::to_string(k) + "}";
        // The mothers list opens with -k, the mark that constituent k sits in cell k, and ends at
        // 0 instead of -1.
        chart.items[k] = {
            item_fs(text.c_str()), -1, 0, make_list({-1}), make_list({-k, 0}), make_list({-1}),
            make_list({-1})};
        chart.order[k] = {static_cast<std::int16_t>(k), static_cast<std::int16_t>(k),
                          static_cast<std::int16_t>(k - 1),
                          static_cast<std::int16_t>(k == n ? -1 : k + 1)};
    }
    chart.order[0] = {-1, -1, -1, static_cast<std::int16_t>(n > 0 ? 1 : -1)};
    chart.cell_count = n + 1;
    chart.item_count = n + 1;
    chart.order_count = n + 1;
    ruleset_driver.restart_cell = -100;
    ruleset_driver.force_edits = 0;
}

std::string list_text(const std::int16_t *list, int end)
{
    if (list == nullptr)
        return "-";
    std::string s;
    // End 0 keeps cell marks, so {-2,1,0} gives "-2,1"; end -1 stops at the first negative value.
    for (int i = 0; i < 1000 && (end == 0 ? list[i] != 0 : list[i] >= 0); ++i)
        s += (s.empty() ? "" : ",") + std::to_string(list[i]);
    return s;
}

std::string chain_text(int owner)
{
    std::int32_t at = chart.cells[owner].children;
    if (at < 0 || value_pool.cells[at] < 0)
        return "";
    std::string s;
    // The step limit ends the text even if a faulty edit has made the chain circular.
    for (int c = value_pool.cells[at], steps = 0; c > 0 && steps < 200;
         c = chart.cells[c].next, ++steps)
        s += (s.empty() ? "" : ",") + std::to_string(c);
    return s;
}

void hold_cell_item(int reg, int k)
{
    hold_item(reg, k);
    var_cell[reg] = static_cast<std::int16_t>(chart_item_cell(k) < 0 ? -1 : chart_item_cell(k));
}

void rule_begin()
{
    ruleset_driver.restart_cell = -100;
    pending_edit_clear();
}

int rule_end()
{
    // The position is derived while the requests are still pending, before the edits change the
    // chain.
    next_position();
    return apply_chart_edits();
}

std::string yields(int slot, const std::vector<std::uint8_t> &bytes, int reg, int limit)
{
    std::string s;
    int r = call_slot(slot, bytes, 0);
    for (int i = 0; r == 1 && i < limit; ++i) {
        s += (s.empty() ? "" : ",") + std::to_string(var_registers[reg].item_b);
        if (test_retry[0] == 255)
            return s + "|no choice point";
        r = call_slot(slot, bytes, 1);
    }
    return s + "|" + std::to_string(r);
}
