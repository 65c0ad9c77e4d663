// The built-in table, one row per slot: the single place a built-in routine
// is named.  From it come the slot names (interpreter/slot_names.cpp, read
// by the rule compiler and the reports), the registrations
// (builtins/slot_table.cpp), the readers, the exact screens, the
// link-keeping list (generation set-up) and the reference page
// (`zembrik-rulec --slots`).
//
// X(slot, routine, promise, screen), the rows in slot order, every slot
// from 0 to BUILTIN_SLOTS - 1 once; a row out of order or repeated fails
// the build naming its slot.
// - routine: the function registered in the slot, declared in a header of
//   builtins/; its name is the slot's name.  One routine may stand in
//   several slots.
// - promise: what the routine promises its callers, who keep caches across
//   its calls (docs/architecture.md):
//     CHANGES  no promise;
//     READS    called with every argument an input it changes nothing: no
//              structure, register, pool or chart cell (the matcher keeps
//              the nodes it found across the call);
//     LINKS    it changes no constituent's links or visit mark, the walk
//              stack, the walk start or the unit list (generation set-up
//              skips re-reading them after modules made only of such calls);
//     READS | LINKS  both.
//   The sanitizer build checks the promises around each call.
// - screen: NONE, or the screen (ALL, ANY, SET, UNSET, BOUND; see define_screen)
//   that is the whole result of the test, so the matcher may decide it
//   without calling the routine.
//
// To add a routine: write it in its family's file of builtins/, declare it
// in that family's header, and give it the row of its slot here.
#pragma once

#include <cstdint>

#include "core/limits.h"
#include "interpreter/rule_module.h"

namespace builtin_slot_row {
// The absence of promise bits, so it must be tested by comparing with 0, never with a mask. These
// names sit in a namespace because the rows use them unqualified: an expansion that keeps the
// promise or screen column has to stand where they are visible, as the rows array below does.
constexpr std::uint8_t CHANGES = 0;
constexpr std::uint8_t READS = 1;
// A separate bit, so the two promises combine freely: slot 7 has READS alone and holds 1, slot 5
// has LINKS alone and holds 2, and slot 1 has both and holds 3. A routine that writes an output
// can still keep this promise, since it speaks of links and walk state, not of feature values.
constexpr std::uint8_t LINKS = 2;
// Belongs to the last column and equals the 0 that BuiltinSlot uses for no screen. It is also the
// same number as CHANGES, so the compiler cannot tell when the two columns of a row are exchanged;
// keep promise third and screen fourth.
constexpr std::uint8_t NONE = 0;
// This and the names below take their values from the RULE_SCREEN constants, so a row's code can
// go to define_screen or define_exact_screen as it stands. With a constant holding values 3 and 5,
// a node with own values 3, 5 and 9 passes this screen and one with 3 and 9 fails it.
constexpr std::uint8_t ALL = RULE_SCREEN_ALL;
// One shared value is enough here: against a constant of 3 and 5, a node holding 3 and 9 passes
// and a node holding 9 alone fails. As with ALL, only the node's own values count, not those in
// its sub-nodes.
constexpr std::uint8_t ANY = RULE_SCREEN_ANY;
// Takes one or more variables with paths, and every one of their nodes must hold a value. Unlike
// ALL and ANY it also counts values below the node, so a node whose own list is empty passes when
// a sub-node has a value.
constexpr std::uint8_t SET = RULE_SCREEN_SET;
// Fails as soon as one node holds a value, own or below it. It is not the negation of SET: with
// two variables, one node filled and the other empty, both screens fail. Only for a single
// variable are the two opposites.
constexpr std::uint8_t UNSET = RULE_SCREEN_UNSET;
// Asks about the variables' registers, not about values in nodes: each must hold a constituent. A
// constant among the arguments falls outside the form this screen covers, so such a call is not
// decided by it.
constexpr std::uint8_t BOUND = RULE_SCREEN_BOUND;
}  // namespace builtin_slot_row

// clang-format off
#define ZK_BUILTIN_SLOTS(X) \
    X(0, builtin_nop, CHANGES, NONE) \
    X(1, bi_val_subsumes, READS | LINKS, ALL) \
    X(2, bi_val_intersect, READS | LINKS, ANY) \
    X(3, bi_val_union, CHANGES, NONE) \
    X(4, bi_val_all_set, READS | LINKS, SET) \
    X(5, bi_val_copy_if_set, LINKS, NONE) \
    X(6, bi_val_none_set, READS | LINKS, UNSET) \
    X(7, bi_val_equal, READS, NONE) \
    X(8, bi_val_copy_if_set, LINKS, NONE) \
    X(9, bi_val_difference, CHANGES, NONE) \
    X(10, bi_val_first_eq, CHANGES, NONE) \
    X(11, vngtf, CHANGES, NONE) \
    X(12, vngef, CHANGES, NONE) \
    X(13, bi_val_delete, LINKS, NONE) \
    X(14, bi_val_get_by_joined_name, CHANGES, NONE) \
    X(15, bi_ctrl_true_s15, CHANGES, NONE) \
    X(16, lnntbl, CHANGES, NONE) \
    X(17, lnvtbl, CHANGES, NONE) \
    X(18, lvvtbl, CHANGES, NONE) \
    X(19, bi_val_choose_by_match, CHANGES, NONE) \
    X(20, bi_list_pair_all, CHANGES, NONE) \
    X(21, bi_ctrl_true_s21, CHANGES, NONE) \
    X(22, bi_list_copy_indexed, CHANGES, NONE) \
    X(23, bi_str_concat, LINKS, NONE) \
    X(24, bi_list_count, CHANGES, NONE) \
    X(25, acon, CHANGES, NONE) \
    X(26, avunion, CHANGES, NONE) \
    X(27, bi_num_is_zero, CHANGES, NONE) \
    X(28, bi_num_is_positive, CHANGES, NONE) \
    X(29, bi_num_is_negative, CHANGES, NONE) \
    X(30, bi_num_is_odd, CHANGES, NONE) \
    X(31, bi_num_keep_gt, CHANGES, NONE) \
    X(32, bi_num_keep_lt, CHANGES, NONE) \
    X(33, bi_num_sum, CHANGES, NONE) \
    X(34, bi_num_subtract, CHANGES, NONE) \
    X(35, bi_num_mul, CHANGES, NONE) \
    X(36, bi_num_div, CHANGES, NONE) \
    X(37, bi_num_max, CHANGES, NONE) \
    X(38, bi_num_min, CHANGES, NONE) \
    X(39, lsegett, CHANGES, NONE) \
    X(40, bi_dic_node_table_merge, CHANGES, NONE) \
    X(41, bi_list_split_first, CHANGES, NONE) \
    X(42, la1tbl, CHANGES, NONE) \
    X(43, bi_val_get_attr_named, CHANGES, NONE) \
    X(44, lsposn, CHANGES, NONE) \
    X(45, bi_feat_copy_struct, CHANGES, NONE) \
    X(46, bi_str_is_numeral, READS, NONE) \
    X(47, bi_str_codes_under, CHANGES, NONE) \
    X(48, bi_val_copy_or_default, CHANGES, NONE) \
    X(49, bi_list_replace_value, CHANGES, NONE) \
    X(50, bi_num_add_each, CHANGES, NONE) \
    X(51, bi_dic_dtable_get, CHANGES, NONE) \
    X(52, aypnt, CHANGES, NONE) \
    X(53, neval, CHANGES, NONE) \
    X(54, lrntbl, CHANGES, NONE) \
    X(55, bi_feat_lift_sub_attrs, CHANGES, NONE) \
    X(56, bi_feat_bundle, CHANGES, NONE) \
    X(57, bi_str_has_digit, READS, NONE) \
    X(58, bi_str_prefix_score, CHANGES, NONE) \
    X(59, bi_val_none_set, READS | LINKS, NONE) \
    X(60, bi_case_keep_frames_by_attr, CHANGES, NONE) \
    X(61, bi_case_ematch_mark, CHANGES, NONE) \
    X(62, bi_case_fill_position, CHANGES, NONE) \
    X(63, bi_case_close_filled_frames, CHANGES, NONE) \
    X(64, bi_case_any_open_frame, CHANGES, NONE) \
    X(65, bi_lex_group_gather, CHANGES, NONE) \
    X(66, bi_case_keep_best_frames, CHANGES, NONE) \
    X(67, bi_num_max_of, CHANGES, NONE) \
    X(68, bi_num_min_of, CHANGES, NONE) \
    X(69, lsdsle, CHANGES, NONE) \
    X(70, lsduni, CHANGES, NONE) \
    X(71, bi_lex_group_union, CHANGES, NONE) \
    X(72, bi_lex_group_narrow_strict, CHANGES, NONE) \
    X(73, bi_lex_group_intersect, CHANGES, NONE) \
    X(74, bi_lex_group_set, CHANGES, NONE) \
    X(75, ln0tbl, CHANGES, NONE) \
    X(76, lv0tbl, CHANGES, NONE) \
    X(77, bi_str_map_voice, CHANGES, NONE) \
    X(78, lnmtbl, CHANGES, NONE) \
    X(79, la0tbl, CHANGES, NONE) \
    X(80, bi_case_get_positions, CHANGES, NONE) \
    X(81, bi_list_concat, CHANGES, NONE) \
    X(82, bi_dic_lookup_cp, CHANGES, NONE) \
    X(83, bi_gen_set_walk_start, CHANGES, NONE) \
    X(84, bi_case_jmatch_all, CHANGES, NONE) \
    X(85, bi_list_heads, CHANGES, NONE) \
    X(86, bi_list_tails, CHANGES, NONE) \
    X(87, bi_list_tails_by_head, CHANGES, NONE) \
    X(88, bi_list_keep_by_head, CHANGES, NONE) \
    X(89, bi_list_heads_by_tail, CHANGES, NONE) \
    X(90, bi_list_keep_by_tail, CHANGES, NONE) \
    X(91, bi_list_expand_intersect, CHANGES, NONE) \
    X(92, bi_list_add_path_heads, CHANGES, NONE) \
    X(93, bi_str_prefixes, CHANGES, NONE) \
    X(94, bi_val_first_in, CHANGES, NONE) \
    X(95, bi_num_keep_ge, CHANGES, NONE) \
    X(96, bi_num_keep_le, CHANGES, NONE) \
    X(97, bi_ctrl_true_s97, CHANGES, NONE) \
    X(98, lsddel, CHANGES, NONE) \
    X(99, bi_case_expand_frames, CHANGES, NONE) \
    X(100, bi_case_add_frame_score, CHANGES, NONE) \
    X(101, bi_case_sort_frames, CHANGES, NONE) \
    X(102, bi_case_frame_codes, CHANGES, NONE) \
    X(103, lsdnum, CHANGES, NONE) \
    X(104, la2tbl, CHANGES, NONE) \
    X(105, bi_num_mod, CHANGES, NONE) \
    X(106, bi_str_all_prefixed, CHANGES, NONE) \
    X(107, bi_feat_nest, CHANGES, NONE) \
    X(108, bi_lex_score_by_overlap, CHANGES, NONE) \
    X(109, bi_lex_score_parts_by_overlap, CHANGES, NONE) \
    X(110, bi_lex_score_parts_by_prefix, CHANGES, NONE) \
    X(111, bi_lex_score_parts_by_prefix_rev, CHANGES, NONE) \
    X(112, ldgc, CHANGES, NONE) \
    X(113, ldgcb, CHANGES, NONE) \
    X(114, ldgab, CHANGES, NONE) \
    X(115, ldgabn, CHANGES, NONE) \
    X(116, bi_lex_select_best_reading, CHANGES, NONE) \
    X(117, bi_case_jmatch_first, CHANGES, NONE) \
    X(118, bi_case_jmatch_last, CHANGES, NONE) \
    X(119, bi_case_jmatch_first_mark, CHANGES, NONE) \
    X(120, bi_case_jmatch_last_mark, CHANGES, NONE) \
    X(121, bi_case_jmatch_first_drop, CHANGES, NONE) \
    X(122, bi_case_jmatch_first_keep, CHANGES, NONE) \
    X(123, lsschk, CHANGES, NONE) \
    X(124, bi_lex_group_narrow, CHANGES, NONE) \
    X(125, bi_feat_depth, CHANGES, NONE) \
    X(126, bi_val_count, CHANGES, NONE) \
    X(127, lsddl1, CHANGES, NONE) \
    X(128, bi_list_heads_by_tail_opt, CHANGES, NONE) \
    X(129, bi_case_ematch_open, CHANGES, NONE) \
    X(130, bi_list_positions, CHANGES, NONE) \
    X(131, bi_list_split_min, CHANGES, NONE) \
    X(132, bi_list_split_max, CHANGES, NONE) \
    X(133, bi_case_keep_listed_frames, CHANGES, NONE) \
    X(134, agetp, CHANGES, NONE) \
    X(135, bi_lex_each_linked_reading, CHANGES, NONE) \
    X(136, bi_ctrl_set_cat_flags, CHANGES, NONE) \
    X(137, bi_var_all_bound, READS, BOUND) \
    X(138, bi_chart_set_window_side, CHANGES, NONE) \
    X(139, ls1lik, CHANGES, NONE) \
    X(140, ls1cut, CHANGES, NONE) \
    X(141, ls2lik, CHANGES, NONE) \
    X(142, bi_lex_make_readings, CHANGES, NONE) \
    X(143, bi_lex_add_linked_reading, CHANGES, NONE) \
    X(144, bi_lex_del_linked_reading, CHANGES, NONE) \
    X(145, bi_ctrl_set_window_mode, CHANGES, NONE) \
    X(146, bi_ctrl_true_s146, CHANGES, NONE) \
    X(147, bi_list_positions_opt, CHANGES, NONE) \
    X(148, bi_val_set_default, CHANGES, NONE) \
    X(149, lsdgvl, CHANGES, NONE) \
    X(150, bi_lex_del_attr_in_group, CHANGES, NONE) \
    X(151, bi_lex_merge_group, CHANGES, NONE) \
    X(152, bi_num_shift_point, CHANGES, NONE) \
    X(153, bi_str_length, CHANGES, NONE) \
    X(154, bi_list_split_first_opt, CHANGES, NONE) \
    X(155, bi_chart_neighbours_visited, CHANGES, NONE) \
    X(156, bi_str_upper, CHANGES, NONE) \
    X(157, bi_chart_set_arc_reading, CHANGES, NONE) \
    X(158, bi_chart_new_constituents, CHANGES, NONE) \
    X(159, bi_dep_link, CHANGES, NONE) \
    X(160, bi_dep_unlink, CHANGES, NONE) \
    X(161, bi_dep_is_linked, CHANGES, NONE) \
    X(162, bi_dep_each_related_excl, CHANGES, NONE) \
    X(163, bi_dep_each_related, CHANGES, NONE) \
    X(164, latyp1, CHANGES, NONE) \
    X(165, latyp2, CHANGES, NONE) \
    X(166, bi_chart_new_constituents, CHANGES, NONE) \
    X(167, bi_chart_add_daughter, CHANGES, NONE) \
    X(168, bi_chart_remove_daughter, CHANGES, NONE) \
    X(169, bi_chart_req_merge_keep, CHANGES, NONE) \
    X(170, bi_chart_each_daughter, CHANGES, NONE) \
    X(171, bi_list_project_where, CHANGES, NONE) \
    X(172, bi_ctrl_fail, CHANGES, NONE) \
    X(173, bi_dic_qid_lookup, CHANGES, NONE) \
    X(174, bi_val_set_section_name, CHANGES, NONE) \
    X(175, bi_val_set_action_name, CHANGES, NONE) \
    X(176, bi_list_tails_by_head_opt, CHANGES, NONE) \
    X(177, bi_chart_move_arc, CHANGES, NONE) \
    X(178, bi_list_heads_opt, CHANGES, NONE) \
    X(179, bi_list_tails_opt, CHANGES, NONE) \
    X(180, bi_list_keep_by_head_opt, CHANGES, NONE) \
    X(181, bi_list_keep_by_tail_opt, CHANGES, NONE) \
    X(182, bi_case_unfill_position, CHANGES, NONE) \
    X(183, bi_feat_drop_empty_levels, CHANGES, NONE) \
    X(184, bi_str_match_particles, CHANGES, NONE) \
    X(185, bi_feat_merge_at_depths, CHANGES, NONE) \
    X(186, bi_feat_insert_levels, CHANGES, NONE) \
    X(187, bi_feat_extract_at_depths, CHANGES, NONE) \
    X(188, bi_feat_chain_find, CHANGES, NONE) \
    X(189, bi_feat_chain_find_all, CHANGES, NONE) \
    X(190, bi_feat_chain_excise, CHANGES, NONE) \
    X(191, bi_feat_split_first, CHANGES, NONE) \
    X(192, bi_feat_take_values_at_depths, CHANGES, NONE) \
    X(193, bi_feat_insert_levels_attr, CHANGES, NONE) \
    X(194, lsrasd, CHANGES, NONE) \
    X(195, wdxlen, CHANGES, NONE) \
    X(196, bi_case_keep_group_frames, CHANGES, NONE) \
    X(197, bi_num_trim_zeros, CHANGES, NONE) \
    X(198, bi_feat_copy_named_attr, CHANGES, NONE) \
    X(199, bi_chart_no_next_arc, CHANGES, NONE) \
    X(200, bi_chart_no_marked_arc, CHANGES, NONE) \
    X(201, bi_feat_clear_structs, CHANGES, NONE) \
    X(202, bi_case_ematch_slots, CHANGES, NONE) \
    X(203, bi_lex_narrow_group_parts, CHANGES, NONE) \
    X(204, bi_lex_union_in_group_parts, CHANGES, NONE) \
    X(205, bi_str_drop_commas, CHANGES, NONE) \
    X(206, bi_num_keep_in_ranges, CHANGES, NONE) \
    X(207, bi_val_relate_ops, CHANGES, NONE) \
    X(208, bi_num_digit_counts, CHANGES, NONE) \
    X(209, Ptabun, CHANGES, NONE) \
    X(210, bi_chart_insert_arc, CHANGES, NONE) \
    X(211, bi_lex_drop_dead_readings, CHANGES, NONE) \
    X(212, bi_lex_del_in_group_parts, CHANGES, NONE) \
    X(213, bi_chart_save_window, CHANGES, NONE) \
    X(214, bi_chart_get_arc_vertex, CHANGES, NONE) \
    X(215, acmbg, CHANGES, NONE) \
    X(216, bi_var_store_attrs, CHANGES, NONE) \
    X(217, bi_val_union_all, CHANGES, NONE) \
    X(218, bi_lex_group_narrow_bare_strict, CHANGES, NONE) \
    X(219, bi_str_join_words, CHANGES, NONE) \
    X(220, bi_list_project, CHANGES, NONE) \
    X(221, bi_dic_afuk_get3, CHANGES, NONE) \
    X(222, bi_dic_afuk_get2, CHANGES, NONE) \
    X(223, bi_dic_afuk_rows, CHANGES, NONE) \
    X(224, bi_num_compose_numeral, CHANGES, NONE) \
    X(225, bi_lex_group_narrow_bare, CHANGES, NONE) \
    X(226, bi_feat_merge_at_depths_set, CHANGES, NONE) \
    X(227, bi_chart_set_visited, CHANGES, NONE) \
    X(228, bi_chart_set_current, CHANGES, NONE) \
    X(229, catflag, CHANGES, NONE) \
    X(230, bi_gen_set_walk_range, LINKS, NONE) \
    X(231, bi_gen_set_walk_step, CHANGES, NONE) \
    X(232, uvoice, CHANGES, NONE) \
    X(233, bi_chart_req_merge, CHANGES, NONE) \
    X(234, bi_chart_bind_nth_cell, CHANGES, NONE) \
    X(235, bi_chart_req_delete, CHANGES, NONE) \
    X(236, bi_var_same_item, CHANGES, NONE) \
    X(237, bi_chart_req_insert, CHANGES, NONE) \
    X(238, bi_chart_each_left, CHANGES, NONE) \
    X(239, bi_chart_cell_not_before, CHANGES, NONE) \
    X(240, bi_chart_each_right, CHANGES, NONE) \
    X(241, bi_chart_set_restart, CHANGES, NONE) \
    X(242, bi_chart_each_mother_from_next, CHANGES, NONE) \
    X(243, bi_chart_each_mother_from_prev, CHANGES, NONE) \
    X(244, builtin_nop, CHANGES, NONE) \
    X(245, bi_chart_force_edits, CHANGES, NONE) \
    X(246, bi_lex_each_reading, CHANGES, NONE) \
    X(247, bi_lex_narrow_parts, CHANGES, NONE) \
    X(248, bi_lex_del_in_parts, CHANGES, NONE) \
    X(249, bi_lex_union_in_parts, CHANGES, NONE) \
    X(250, bi_lex_collect_matching, CHANGES, NONE) \
    X(251, bi_lex_merge_into_item, CHANGES, NONE) \
    X(252, bi_lex_score_by_prefix, CHANGES, NONE) \
    X(253, bi_lex_score_by_prefix_rev, CHANGES, NONE) \
    X(254, bi_lex_keep_framed_readings, CHANGES, NONE) \
    X(255, bi_lex_set_matching_readings_if, CHANGES, NONE) \
    X(256, bi_lex_restrict_readings, CHANGES, NONE) \
    X(257, bi_lex_restrict_readings_set, CHANGES, NONE) \
    X(258, bi_lex_narrow_readings_attr, CHANGES, NONE) \
    X(259, bi_lex_del_attr_matching, CHANGES, NONE) \
    X(260, bi_lex_add_to_matching_readings, CHANGES, NONE) \
    X(261, bi_case_jmatch_group_all, CHANGES, NONE) \
    X(262, bi_case_jmatch_group_last, CHANGES, NONE) \
    X(263, bi_case_jmatch_group_last_mark, CHANGES, NONE) \
    X(264, bi_case_keep_listed_group_frames, CHANGES, NONE) \
    X(265, bi_lex_add_reading, CHANGES, NONE) \
    X(266, bi_dep_collect_related, CHANGES, NONE) \
    X(267, bi_gen_order_words, CHANGES, NONE) \
    X(268, bi_gen_emit_word, LINKS, NONE) \
    X(269, bi_str_replace, LINKS, NONE) \
    X(270, bi_dep_each_linked_excl, CHANGES, NONE) \
    X(271, bi_dep_each_linked, CHANGES, NONE) \
    X(272, bi_chart_each_related, CHANGES, NONE) \
    X(273, bi_ctrl_end_rule_set, CHANGES, NONE) \
    X(274, bi_gen_set_walk_node, CHANGES, NONE) \
    X(275, bi_dep_set_on_related, CHANGES, NONE) \
    X(276, bi_dep_remove_on_related, CHANGES, NONE) \
    X(277, bi_str_capitalize, CHANGES, NONE) \
    X(278, cptree, CHANGES, NONE) \
    X(279, mset, CHANGES, NONE) \
    X(280, bi_case_make_frames_jmaps, CHANGES, NONE) \
    X(281, bi_case_collect_markers, CHANGES, NONE) \
    X(282, bi_case_ematch_open_keep, CHANGES, NONE) \
    X(283, bi_case_keep_most_marked, CHANGES, NONE) \
    X(284, bi_case_keep_fewest_open, CHANGES, NONE) \
    X(285, bi_dic_inflect_readings, CHANGES, NONE) \
    X(286, bi_list_diff, CHANGES, NONE) \
    X(287, bi_gen_set_slot_record, CHANGES, NONE) \
    X(288, bi_dep_add_relation, CHANGES, NONE) \
    X(289, bi_gen_set_slot_flag40, CHANGES, NONE) \
    X(290, bi_gen_set_slot_flag08, CHANGES, NONE) \
    X(291, bi_gen_set_slot_flag30, CHANGES, NONE) \
    X(292, bi_str_char_part, LINKS, NONE) \
    X(293, bi_lex_merge_readings, CHANGES, NONE) \
    X(294, bi_lex_drop_matching_readings, CHANGES, NONE) \
    X(295, bi_feat_list_attrs, CHANGES, NONE) \
    X(296, bi_case_frame_slot_names, CHANGES, NONE) \
    X(297, bi_var_clear, CHANGES, NONE) \
    X(298, bi_chart_take_cell, CHANGES, NONE) \
    X(299, bi_feat_get_indirect, CHANGES, NONE) \
    X(300, bi_chart_set_restart, CHANGES, NONE) \
    X(301, bi_lex_group_put, CHANGES, NONE) \
    X(302, bi_chart_mark_cells, CHANGES, NONE) \
    X(303, bi_case_store_frame_rows, CHANGES, NONE) \
    X(304, bi_lex_copy_best_reading, CHANGES, NONE) \
    X(305, bi_var_copy_binding, CHANGES, NONE) \
    X(306, bi_var_is_one_input, CHANGES, NONE) \
    X(307, bi_dic_node_table_get, CHANGES, NONE) \
    X(308, bi_lex_set_matching_readings, CHANGES, NONE) \
    X(309, bi_lex_has_reading_info, CHANGES, NONE) \
    X(310, bi_var_is_walk_start, CHANGES, NONE) \
    X(311, bi_str_contains, CHANGES, NONE) \
    X(312, bi_dic_inflect_word, CHANGES, NONE) \
    X(313, bi_chart_no_daughter_visited, CHANGES, NONE) \
    X(314, bi_str_kktable_rewrite, CHANGES, NONE) \
    X(315, bi_chart_new_pair_constituents, CHANGES, NONE) \
    X(316, bi_dic_sdic_lookup, CHANGES, NONE) \
    X(317, rcpdsbind, CHANGES, NONE) \
    X(318, lcpdsbind, CHANGES, NONE) \
    X(319, bi_feat_add_sub, CHANGES, NONE) \
    X(320, bi_case_get_positions_2, CHANGES, NONE) \
    X(321, bi_case_keep_frames_by_attr_2, CHANGES, NONE) \
    X(322, bi_gen_set_word_genkei, LINKS, NONE) \
    X(323, bi_gen_set_word_codes, CHANGES, NONE) \
    X(324, bi_gen_set_word_flag4, LINKS, NONE) \
    X(325, bi_gen_set_word_flag8, LINKS, NONE) \
    X(326, bi_gen_set_word_flag20, LINKS, NONE) \
    X(327, bi_gen_set_word_flag40, LINKS, NONE) \
    X(328, bi_gen_set_word_text2, CHANGES, NONE) \
    X(329, bi_gen_set_word_cands, LINKS, NONE) \
    X(330, bi_gen_set_word_text3, LINKS, NONE) \
    X(331, bi_gen_add_code_list, CHANGES, NONE) \
    X(332, bi_gen_add_case_note, CHANGES, NONE) \
    X(333, bi_dep_no_crossing_ends, CHANGES, NONE) \
    X(334, bi_dep_narrowest_span, CHANGES, NONE) \
    X(335, bi_str_to_fullwidth, CHANGES, NONE) \
    X(336, bi_chart_each_between, CHANGES, NONE) \
    X(337, adetinf, CHANGES, NONE) \
    X(338, bi_dep_no_crossing_incl, CHANGES, NONE) \
    X(339, bi_case_make_frames_vp, CHANGES, NONE) \
    X(340, ap02ini, CHANGES, NONE) \
    X(341, bi_str_cap_class, CHANGES, NONE) \
    X(342, bi_var_new_global, CHANGES, NONE) \
    X(343, setcp, CHANGES, NONE) \
    X(344, vinfo, CHANGES, NONE) \
    X(345, bi_num_to_kanji_units, CHANGES, NONE) \
    X(346, puncnum, CHANGES, NONE) \
    X(347, bi_dic_ntbl, CHANGES, NONE) \
    X(348, bi_lex_copy_reading_info, LINKS, NONE) \
    X(349, bi_lex_restrict_readings_nonempty, CHANGES, NONE) \
    X(350, bi_chart_move_cell, CHANGES, NONE) \
    X(351, bi_chart_req_move_range, CHANGES, NONE) \
    X(352, bi_chart_req_move_chain, CHANGES, NONE) \
    X(353, bi_chart_req_detach, CHANGES, NONE) \
    X(354, bi_lex_assign_npos, CHANGES, NONE) \
    X(355, bi_lex_redo_categories, CHANGES, NONE) \
    X(356, bi_chart_bind_mother, CHANGES, NONE) \
    X(357, bi_var_bind_item, CHANGES, NONE) \
    X(358, bi_var_get_item, LINKS, NONE) \
    X(359, bi_chart_each_left_sedgel, CHANGES, NONE) \
    X(360, bi_chart_each_right_sedgel, CHANGES, NONE) \
    X(361, bi_str_substring, CHANGES, NONE) \
    X(362, bi_val_is_single, READS, NONE) \
    X(363, bi_str_char_classes, CHANGES, NONE)

// clang-format on

// The checks of a slot table: its rows stand in slot order, each once, and
// fill `count` slots.  A repeated slot redeclares slot_N; a slot out of
// place fails the assertion that names it.
#define ZK_SLOT_ROW_ORDER(slot, routine, promise, screen) slot_##slot,
// An enumerator's value is its position in the table, so comparing it with the number in its name
// finds a misplaced row. If rows 4 and 5 were exchanged, slot_5 would have the value 4 and slot_4
// the value 5, and both assertions would fail. Leaving out a row shifts all later ones, so the
// first message points nearest to the gap. The routine is only turned into text here, so it needs
// no declaration.
#define ZK_SLOT_ROW_IN_PLACE(slot, routine, promise, screen)                                       \
    static_assert(slot_##slot == slot, "slot " #slot " (" #routine ") stands out of slot order");
// TABLE is the name of a row macro, which is expanded by handing it another macro to apply to each
// row. The enumerators have no initialisers and count up from 0, so slot_rows, which follows the
// last row, equals the number of rows: rows 0 to 363 make it 364. The namespace keeps the slot_N
// names of one table apart from those of another, so each table checked needs its own.
#define ZK_CHECK_SLOT_TABLE(TABLE, space, count)                                                   \
    namespace space {                                                                              \
    enum SlotOrder { TABLE(ZK_SLOT_ROW_ORDER) slot_rows };                                         \
    TABLE(ZK_SLOT_ROW_IN_PLACE)                                                                    \
    static_assert(slot_rows == (count), "the slot table does not fill every slot");                \
    }

// Runs wholly at compile time and leaves no data behind. Code that indexes the rows array by slot
// number depends on it: once it passes, the row at index 137 is the row of slot 137. The promise
// and screen columns are dropped by both row macros, so this expansion works outside
// builtin_slot_row, but it does not check those two columns.
ZK_CHECK_SLOT_TABLE(ZK_BUILTIN_SLOTS, builtin_slot_order, BUILTIN_SLOTS)

// A row as data.
struct BuiltinSlotRow {
    // Equal to the row's index in the rows array, by the order check above. The numbers reach 363,
    // beyond what an eight-bit field could hold.
    std::int16_t slot;
    // The routine's identifier as text, not a pointer to the function, so this header can be used
    // without the headers that declare the routines. It points to a string literal, which lives as
    // long as the program and must not be freed. It is no unique key: bi_val_none_set names both
    // slot 6 and slot 59.
    const char *routine;
    // A set of bits, to be tested with a mask: a comparison with READS alone would miss slot 1,
    // whose value is 3 because it promises LINKS as well.
    std::uint8_t promise;
    // One screen code, to be read for the slot and not for the routine: bi_val_none_set has UNSET
    // in slot 6 and NONE in slot 59. Each row that has a screen here also promises READS; keep
    // that pairing when adding one, because a matcher that decides the test without the call would
    // leave out whatever the routine changed.
    std::uint8_t screen;
};

namespace builtin_slot_row {
// Turns a row into one braced initialiser in the field order of BuiltinSlotRow; reordering those
// fields means reordering this list. The routine is made into text before any macro replacement,
// so the string is the name exactly as the row spells it. The comma at the end separates the rows,
// and one after the last is allowed.
#define ZK_SLOT_ROW_DATA(slot, routine, promise, screen) {slot, #routine, promise, screen},
// Being inline, this is one array shared by every source file that includes the header. The stated
// size makes a surplus row an error by itself, but missing rows would be filled with zeros and
// null names. The check of slot_rows above excludes that, so loops over the array may read each
// name without a null test.
inline constexpr BuiltinSlotRow rows[BUILTIN_SLOTS] = {ZK_BUILTIN_SLOTS(ZK_SLOT_ROW_DATA)};
#undef ZK_SLOT_ROW_DATA
}  // namespace builtin_slot_row

// The slot of a routine by its name, at compile time (the nth slot it
// stands in, from 1): tests call routines by name through it.  A name the
// table lacks does not compile.
consteval int builtin_slot_of(const char *routine, int nth = 1)
{
    // Rows are visited in slot order, so nth counts a routine's places from the lowest slot up.
    // For bi_val_copy_if_set, which stands in slots 5 and 8, the default nth of 1 gives 5 and an
    // nth of 2 gives 8. Adding a row for the same routine at a lower slot would therefore change
    // what existing calls return.
    for (const BuiltinSlotRow &r : builtin_slot_row::rows) {
        // Both pointers start afresh for each row, since the comparison below moves them. The name
        // asked for must be a terminated string known at compile time; a null pointer would be
        // read by the comparison, which a constant expression does not permit.
        const char *a = r.routine, *b = routine;
        // The names are compared by hand because std::strcmp cannot be called in a constant
        // expression. The loop stops at the first difference or at the end of the row's name. It
        // cannot run past the end of the name asked for, as that terminator differs from any
        // character still left in the row's name.
        while (*a && *a == *b)
            ++a, ++b;
        // After the loop the two characters are equal only if both names ended together, so a
        // prefix does not match: asking for bi_num_max passes over bi_num_max_of, where an
        // underscore meets the terminator. The count goes down on a match alone, because the
        // second test is skipped otherwise. With an nth of 2 the first match leaves 1 and the
        // second reaches 0.
        if (*a == *b && --nth == 0)
            return r.slot;
    }
    // Reached when the name is absent or stands in fewer than nth slots. Nothing is ever thrown in
    // a running program: a consteval call has to be a constant expression, and coming to a throw
    // makes it none, so the compiler rejects the call. An nth of 0 ends here too, since the count
    // falls below 0 at the first match.
    throw "no such routine in ZK_BUILTIN_SLOTS";
}
