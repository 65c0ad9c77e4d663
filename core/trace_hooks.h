// Points where the engine offers a trace; in this program they do nothing.
#pragma once

void hook_rule_step();                          // each step of the rule-set driver
void hook_frame_row();                          // each case-frame row a valency query reads
void hook_table_row();                          // each row of an analysis table helper
void hook_request_text(const char *text);       // the text of each request
void hook_arg_value(int i, const void *value);  // each argument value of a built-in call dump
