/*
 * Drives the dictionary editor's dialogs with scripted steps, then reads the user dictionary back
 * to check what was stored. Each test sets its script before calling show_dicedit_dialog, and the
 * steps run while that call is active. What the screen shows is copied into static variables by
 * steps, since the dialogs are gone by the time it is checked. Comparing the script position with
 * its length comes first, because later checks mean little if a step never finished. Entries are
 * read under the headword with an "e" in front, so "book" is found as "ebook".
 */
#include "editor_fixture.h"

#include <cstring>
#include <vector>

#include "lexicon/entry_templates.h"
#include "lexicon/path_write.h"

namespace {

// The first value of a field of the first sense of a key, "" when absent.
struct Sense {
    // Text of the sense's first Gpath, left empty when it has none.
    std::string yakugo;
    // Both point into the ring that the fixture holds and own nothing, so they are valid only
    // until that ring is freed. g stays null for a sense without a Gpath.
    DicData *s = nullptr, *g = nullptr;
    // Only bl_g is looked up in the Gpath's fields; other blocks, such as bl_s and bl_c, are
    // looked up in the sense's own. A missing field and a null value both give "", which is how
    // the tests check that a form was not stored.
    std::string get(const char *name, int bl) const
    {
        int absent = 1;
        const char *v = get_dd_value(bl == bl_g ? g : s, name, bl, &absent);
        return absent || !v ? "" : v;
    }
};

// Keeps the ring of the last read alive for the length of a test, because the Sense values handed
// out point into it.
class EditorDialogs : public EditorTest {
  protected:
    // Senses of the own entry of a key, in order.
    std::vector<Sense> senses(const char *key)
    {
        int found = 0;
        // The member is overwritten here, so a test that calls this twice must free the first ring
        // in between.
        ring = read_key(key, &found);
        std::vector<Sense> out;
        if (found <= 0)
            return out;
        // The node in ring is only the list head and the own entry follows it. Paths and Gpaths
        // are circular in the same way: a walk starts at next and ends on reaching the head, and a
        // next equal to the head means an empty list.
        Entry *own = ring->next;
        for (Path *p = own->paths->next; p != own->paths; p = p->next) {
            Sense s;
            s.s = p->fields;
            Gpath *g = p->gpaths->next;
            if (g != p->gpaths) {
                s.yakugo = g->text;
                s.g = g->fields;
            }
            out.push_back(s);
        }
        return out;
    }
    // A noun sense written straight into a dictionary, marked as a copy of
    // the basic dictionary's when asked.
    static void write_noun(const std::string &base, const char *key, const char *yakugo,
                           bool copied)
    {
        // Mode "t" opens for writing and keeps other writers out, as the lock test below relies
        // on, so the handle has to be closed before the editor registers anything.
        DicHandle *h = D_Open(base.c_str(), "t", nullptr);
        ASSERT_NE(h, nullptr) << base;
        Entry *ring = nullptr;
        Entry *own = entry_new(&ring, entry_kind_own);
        Path *p = path_add(own->paths->next);
        ASSERT_EQ(apply_entry_template(p, tmpl_noun_countable, yakugo), 1);
        if (copied)
            path_set_flag(p, path_copy_t, 0);
        // A negative result is a failure. The ring still belongs to this function after the write
        // and is freed below.
        EXPECT_GE(path_write(h, key, ring), 0);
        D_Close(h);
        entry_list_free(ring);
    }
    void TearDown() override
    {
        if (ring)
            entry_list_free(ring);
        pathread_free_strings();
        EditorTest::TearDown();
    }
    // Owned by the fixture and freed in TearDown; null means there is nothing to free.
    Entry *ring = nullptr;
};

// The headword is typed in full-width letters with a trailing space and must come back as plain
// "book". The plural "books" is filled in by the dialog and left alone, so M:PL must be absent
// from the stored sense.
TEST_F(EditorDialogs, NounRegisteredWithItsGeneratedPluralStoresNoForm)
{
    static std::string plural;
    ui_script({
        wait_for(900),
        snap(900, "dialog-900"),
        type_into(900, 111, "ｂｏｏｋ "),
        press(900, 150),
        wait_for(910),
        read_back([] { plural = text_of(910, 241); }),
        type_into(910, 216, "本"),
        snap(910, "dialog-910"),
        press(910, 253),
        press(910, 260),
        wait_closed(910),
        read_back([] { EXPECT_EQ(text_of(900, 111), "book"); }),
        press(900, id_cancel),
    });
    show_dicedit_dialog(0, nullptr);
    ASSERT_EQ(ui_script_position(), ui_script_length());
    EXPECT_EQ(plural, "books");
    EXPECT_EQ(box_record_count(), 0);
    auto got = senses("ebook");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].yakugo, "本");
    EXPECT_EQ(got[0].get("ECAT", bl_s), "N");
    EXPECT_EQ(got[0].get("CNT", bl_s), "C");
    EXPECT_EQ(got[0].get("M:PL", bl_s), "");
    // Room for four although two are expected, so that a surplus value would show in the count.
    const char *ako[4] = {};
    EXPECT_EQ(get_dd_values(got[0].s, "AKO", bl_c, ako, 4), 2);
    EXPECT_STREQ(ako[0], "2111");
    EXPECT_STREQ(ako[1], "2121");
    EXPECT_EQ(got[0].get("JGINFL", bl_g), "MEISHI");
}

// The first press of 390 stores nothing: it selects the class radio, fills in the negative form
// and leaves the dialog open. The second press registers and closes it. Between the two the past
// form is changed to "walkt", which is stored as M:ED because it differs from the generated one,
// while the untouched "walks" leaves M:S absent.
TEST_F(EditorDialogs, VerbClassIsWorkedOutOnTheFirstPressAndRegisteredOnTheSecond)
{
    static std::string third, negative;
    static int godan, boxes_after_first;
    ui_script({
        wait_for(900),
        type_into(900, 111, "walk"),
        press(900, 122),
        press(900, 150),
        wait_for(920),
        read_back([] { third = text_of(920, 342); }),
        type_into(920, 321, "歩く"),
        press(920, 390),
        read_back([] {
            // Read between the two presses, while the dialog is still open. 歩く as GODAN gives the
            // negative stem 歩か, and the box count shows that this step asked nothing.
            negative = text_of(920, 372);
            godan = is_dlg_button_checked(find_dialog_window(920), 361);
            boxes_after_first = box_record_count();
        }),
        snap(920, "dialog-920"),
        type_into(920, 346, "walkt"),
        press(920, 351),
        press(920, 390),
        wait_closed(920),
        press(900, id_cancel),
    });
    show_dicedit_dialog(0, nullptr);
    ASSERT_EQ(ui_script_position(), ui_script_length());
    EXPECT_EQ(third, "walks");
    EXPECT_EQ(godan, 1);
    EXPECT_EQ(negative, "歩か");
    EXPECT_EQ(boxes_after_first, 0);
    auto got = senses("ewalk");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].yakugo, "歩く");
    EXPECT_EQ(got[0].get("VP", bl_s), "02A");
    EXPECT_EQ(got[0].get("M:ED", bl_s), "walkt");
    EXPECT_EQ(got[0].get("M:S", bl_s), "");
    EXPECT_EQ(got[0].get("NKTYPE", bl_g), "GODAN");
}

TEST_F(EditorDialogs, AdjectiveTranslationEndingInDaPicksTheAdjectivalNoun)
{
    static int keiyoudoshi, na;
    static std::string after_enter;
    ui_script({
        wait_for(900),
        type_into(900, 111, "calm"),
        press(900, 123),
        press(900, 150),
        wait_for(930),
        type_into(930, 421, "静かだ"),
        [] {
            // The key goes to the edit itself rather than to a button, so the choice of radios
            // read next comes from the key alone. Returning true marks the step as done.
            ui_key(item(930, 421), 0x01000004);
            return true;
        },
        read_back([] {
            // Read before the script presses a radio of this dialog, so both checks are the
            // dialog's own choice. The script then presses 482 in place of 481 before registering.
            keiyoudoshi = is_dlg_button_checked(find_dialog_window(930), 452);
            na = is_dlg_button_checked(find_dialog_window(930), 481);
            after_enter = text_of(930, 421);
        }),
        // The key went on to the edit (a line break): typed again.
        type_into(930, 421, "静かだ"),
        press(930, 482),
        press(930, 441),
        snap(930, "dialog-930"),
        press(930, 490),
        wait_closed(930),
        press(900, id_cancel),
    });
    show_dicedit_dialog(0, nullptr);
    ASSERT_EQ(ui_script_position(), ui_script_length());
    EXPECT_EQ(keiyoudoshi, 1);
    EXPECT_EQ(na, 1);
    // The dialog reacts to the key but does not swallow it, so the edit no longer holds just the
    // typed word. That is why the script types it again before registering.
    EXPECT_NE(after_enter, "静かだ");
    auto got = senses("ecalm");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].get("JGINFL", bl_g), "KEIYOUDOSHI");
    EXPECT_EQ(got[0].get("NKTYPE", bl_g), "KEIDO2");
    EXPECT_EQ(got[0].get("ESUBINFL", bl_s), "MORE");
}

// Two words are registered in one run of the editor: dialog 900 stays open after the adverb, and
// only the headword and the part of speech radio are changed for the unit.
TEST_F(EditorDialogs, AdverbAndUnitTakeTheirKindsFromTheRadios)
{
    // Read before anything is typed into dialog 940, so it records the state in which the dialog
    // opens for "here".
    static int none_checked;
    ui_script({
        wait_for(900),
        type_into(900, 111, "here"),
        press(900, 124),
        press(900, 150),
        wait_for(940),
        read_back([] { none_checked = is_dlg_button_checked(find_dialog_window(940), 543); }),
        type_into(940, 521, "ここに"),
        snap(940, "dialog-940"),
        press(940, 590),
        wait_closed(940),
        type_into(900, 111, "kph"),
        press(900, 125),
        press(900, 150),
        wait_for(950),
        type_into(950, 621, "キロ毎時"),
        press(950, 642),
        press(950, 662),
        snap(950, "dialog-950"),
        press(950, 690),
        wait_closed(950),
        press(900, id_cancel),
    });
    show_dicedit_dialog(0, nullptr);
    ASSERT_EQ(ui_script_position(), ui_script_length());
    EXPECT_EQ(none_checked, 1);
    auto adv = senses("ehere");
    ASSERT_EQ(adv.size(), 1u);
    EXPECT_EQ(adv[0].get("ESUBINFL", bl_s), "SURF");
    EXPECT_EQ(adv[0].get("AF", bl_s), "NO");
    EXPECT_EQ(adv[0].get("JGINFL", bl_g), "FUKUSHI");
    // The second senses() call replaces ring, so the first one is freed now that the checks on adv
    // are over; its pointers must not be used after this. Setting null keeps TearDown from freeing
    // the same ring again if the next read leaves it unset.
    entry_list_free(ring);
    ring = nullptr;
    auto unit = senses("ekph");
    ASSERT_EQ(unit.size(), 1u);
    EXPECT_EQ(unit[0].yakugo, "キロ毎時");
    EXPECT_EQ(unit[0].get("ESUBCAT", bl_s), "NCMN");
    EXPECT_EQ(unit[0].get("QID", bl_c), "1");
}

TEST_F(EditorDialogs, BrowsingChangesTheSecondSenseInPlaceListsAndDeletes)
{
    static std::string first_shown, second_shown;
    static std::vector<std::string> lines;
    static std::string question;
    // Gives the five steps that register one translation, starting and ending at dialog 900. The
    // headword typed there once therefore serves all three registrations.
    auto add_noun = [](const char *yakugo) -> std::vector<UiStep> {
        std::string y = yakugo;
        return {press(900, 150), wait_for(910), type_into(910, 216, y), press(910, 260),
                wait_closed(910)};
    };
    std::vector<UiStep> steps = {wait_for(900), type_into(900, 111, "ledger")};
    for (const char *y : {"台帳", "帳簿", "元帳"})
        for (UiStep &s : add_noun(y))
            steps.push_back(s);
    // The last word registered is shown first, so the order is 元帳, 帳簿, 台帳. Button 271 moves on to
    // 帳簿, which is overtyped with 帳面. Button 270 then asks about the unsaved change, and No keeps
    // the dialog so that 260 can register it. The list must afterwards read 元帳, 帳面, 台帳: the sense
    // is changed where it stands, with none added.
    std::vector<UiStep> rest = {
        press(900, 151),
        wait_for(910),
        read_back([] { first_shown = text_of(910, 216); }),
        press(910, 271),
        wait_for(910),
        read_back([] { second_shown = text_of(910, 216); }),
        type_into(910, 216, "帳面"),
        press(910, 270),
        answer(box_answer_no),
        press(910, 260),
        wait_closed(910),
        press(900, 131),
        wait_for(800),
        read_back([] {
            // The rows are read through list box messages, which need the dialog open; the text
            // message writes into the buffer passed as its last argument.
            WindowHandle l = item(800, 840);
            int n = (int)send_message(l, lb_get_count, 0, 0);
            for (int i = 0; i < n; ++i) {
                char buf[260];
                send_message(l, lb_get_text, i, (std::intptr_t)buf);
                lines.push_back(buf);
            }
        }),
        snap(800, "dialog-800"),
        press(800, id_cancel),
        wait_closed(800),
        press(900, 152),
        [] {
            // Returning false while no box is open keeps the script waiting at this step.
            char text[300];
            if (!ui_box_open(text, sizeof text))
                return false;
            // Copied before the answer, since answering closes the box.
            question = text;
            return ui_answer_box(box_answer_yes) == 1;
        },
        press(900, id_cancel),
    };
    for (UiStep &s : rest)
        steps.push_back(s);
    ui_script(steps);
    show_dicedit_dialog(0, nullptr);
    ASSERT_EQ(ui_script_position(), ui_script_length());
    EXPECT_EQ(first_shown, "元帳");
    EXPECT_EQ(second_shown, "帳簿");
    // Stops the test before the rows are indexed. Three rows also show that the changed sense
    // replaced the old one.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "　　名詞　　　名詞　　　　元帳");
    EXPECT_EQ(lines[1], "　　名詞　　　名詞　　　　帳面");
    EXPECT_EQ(question, "ledgerには 3 個の訳語があります。\n削除しますか。");
    // Starts at 1 so that a read which never sets it fails the check below.
    int found = 1;
    ring = read_key("eledger", &found);
    EXPECT_LE(found, 0);
}

// Four attempts are refused in turn: a headword made only of spaces, full-width and half-width, a
// search for an unknown word, a noun without a translation, and a noun with a blank plural. Each
// refusal leaves its dialog open, and the script corrects the input there and goes on to the next.
// Nothing may be stored for "apple", since its dialog ends in a cancel.
TEST_F(EditorDialogs, RefusalsComeOneAtATimeInOrder)
{
    ui_script({
        wait_for(900),
        type_into(900, 111, "　 "),
        press(900, 150),
        answer(box_answer_ok),
        type_into(900, 111, "nothing"),
        press(900, 151),
        answer(box_answer_ok),
        type_into(900, 111, "apple"),
        press(900, 150),
        wait_for(910),
        press(910, 260),
        answer(box_answer_ok),
        type_into(910, 216, "りんご"),
        press(910, 232),
        press(910, 231),
        type_into(910, 241, "　"),
        press(910, 260),
        answer(box_answer_ok),
        press(910, id_cancel),
        wait_closed(910),
        press(900, id_cancel),
    });
    show_dicedit_dialog(0, nullptr);
    ASSERT_EQ(ui_script_position(), ui_script_length());
    std::vector<std::string> want = {"見出し語を入力してください",
                                     "nothingという見出し語はありません。",
                                     "訳語を入力してください。", "複数形を入力してください。"};
    // Must hold before the loop, which dereferences one record for each expected text.
    ASSERT_EQ(box_record_count(), (int)want.size());
    for (int i = 0; i < (int)want.size(); ++i)
        EXPECT_EQ(box_record(i)->text, want[i]) << i;
    EXPECT_STREQ(box_record(0)->caption, "項目指定エラー");
    int found = 1;
    ring = read_key("eapple", &found);
    EXPECT_LE(found, 0);
}

// A headword of the management dictionary asks before it is registered; a
// sense copied from the basic dictionary is shown read-only and can only be
// deleted; a write lock held elsewhere refuses the registration.
TEST_F(EditorDialogs, ManagementTermsWarnCopiedSensesAreReadOnlyAndALockRefuses)
{
    // Both entries have to exist before the editor starts: "the" in the management dictionary
    // brings up the question, and the copied 台帳 in the user dictionary opens read-only.
    write_noun(mgmt, "ethe", "その", false);
    write_noun(dic1, "eledger", "台帳", true);
    static std::string origin;
    // Begin at -1 because 0 is an expected result for two of them; a step that never ran is thus
    // told apart from a disabled button or a closed dialog.
    static int reg_enabled = -1, del_enabled = -1, opened_after_no = -1;
    static DicHandle *holder = nullptr;
    static std::string holder_path;
    static int warning_icon = -1, question_icon = -1;
    // A static copy of the member dic1, so that the step opening the dictionary can reach the path
    // without capturing the fixture.
    holder_path = dic1;
    // The question for "the" is first answered No, which must not open dialog 910, then Yes, which
    // must. The copied sense is deleted before the lock is taken, because deleting also has to
    // write. The lock is then held while "zorblat" is registered; the refusal leaves the dialog
    // open, so the script cancels it and only then closes the holder.
    ui_script({
        wait_for(900),
        type_into(900, 111, "the"),
        press(900, 150),
        box_icon_into(&warning_icon),
        answer(box_answer_no),
        read_back([] { opened_after_no = find_dialog_window(910) != 0; }),
        type_into(900, 111, "the"),
        press(900, 150),
        answer(box_answer_yes),
        wait_for(910),
        press(910, id_cancel),
        wait_closed(910),
        type_into(900, 111, "ledger"),
        press(900, 151),
        wait_for(910),
        read_back([] {
            origin = text_of(910, 222);
            reg_enabled = is_window_enabled(item(910, 260));
            del_enabled = is_window_enabled(item(910, 261));
        }),
        press(910, 261),
        box_icon_into(&question_icon),
        answer(box_answer_yes),
        wait_closed(910),
        read_back([] { holder = D_Open(holder_path.c_str(), "t", nullptr); }),
        type_into(900, 111, "zorblat"),
        press(900, 150),
        wait_for(910),
        type_into(910, 216, "ゾルブラット"),
        press(910, 260),
        answer(box_answer_ok),
        press(910, id_cancel),
        wait_closed(910),
        read_back([] { D_Close(holder); }),
        press(900, id_cancel),
    });
    show_dicedit_dialog(0, nullptr);
    ASSERT_EQ(ui_script_position(), ui_script_length());
    // Shows that the lock was really taken, so that the last box has its intended cause.
    EXPECT_NE(holder, nullptr);
    EXPECT_EQ(opened_after_no, 0);
    EXPECT_EQ(warning_icon, 1) << "the management-dictionary question is a warning";
    EXPECT_EQ(question_icon, 2) << "the deletion is asked with the question mark";
    EXPECT_EQ(origin, "(基本辞書)");
    EXPECT_EQ(reg_enabled, 0);
    EXPECT_EQ(del_enabled, 1);
    std::vector<std::string> want = {
        "この見出し語は管理辞書に登録されています。ユーザ辞書に登録すると翻訳結果に悪影響を及ぼすこ"
        "とがあります。\nこのまま登録しますか？",
        "この見出し語は管理辞書に登録されています。ユーザ辞書に登録すると翻訳結果に悪影響を及ぼすこ"
        "とがあります。\nこのまま登録しますか？",
        "削除してよろしいですか。",
        dic1 + "がオープンできません。\nロック解除ツールでロックを解除してください。"};
    // The management question counts twice, once for each attempt at "the", followed by the
    // deletion and the lock message.
    ASSERT_EQ(box_record_count(), (int)want.size());
    for (int i = 0; i < (int)want.size(); ++i)
        EXPECT_EQ(box_record(i)->text, want[i]) << i;
    EXPECT_STREQ(box_record(0)->caption, "警告");
    int found = 1;
    ring = read_key("eledger", &found);
    EXPECT_LE(found, 0);
    // A read that finds nothing may still leave a ring behind, so it is freed before the next read
    // overwrites the pointer.
    if (ring)
        entry_list_free(ring);
    ring = read_key("ezorblat", &found);
    EXPECT_LE(found, 0);
}

// Leaving a changed sense by 前 or 次 asks first, with the warning icon; No
// keeps the dialog and the typing.  (A box shows its line breaks as lines.)
TEST_F(EditorDialogs, LeavingAChangedSenseAsksWithAWarning)
{
    // Three senses, so that the middle one has both neighbours.
    {
        DicHandle *h = D_Open(dic1.c_str(), "t", nullptr);
        ASSERT_NE(h, nullptr);
        // Hides the fixture's member of the same name, so TearDown does not see this ring and the
        // block frees it itself.
        Entry *ring = nullptr;
        Entry *own = entry_new(&ring, entry_kind_own);
        Path *at = own->paths->next;
        for (const char *yakugo : {"本", "書籍", "帳面"}) {
            // Moving at to the new path makes the next sense follow the one just added.
            at = path_add(at);
            ASSERT_EQ(apply_entry_template(at, tmpl_noun_countable, yakugo), 1);
        }
        EXPECT_GE(path_write(h, "ebook", ring), 0);
        D_Close(h);
        entry_list_free(ring);
    }
    static int icons[2] = {-1, -1};
    static std::string questions[2], kept, first;
    static int open_after_no = -1;
    // n is captured by value because the step runs long after this call has returned. The text is
    // stored under that index, 0 for 次 and 1 for 前.
    auto question = [](int n) {
        return read_back([n] {
            char text[box_text_capacity];
            ui_box_open(text, sizeof text);
            questions[n] = text;
        });
    };
    // Typing 書物 over 本 and pressing 271 asks, and No leaves dialog 910 with the typing in place.
    // After the reset the same button moves on unasked; the script waits for the text to differ
    // from first, since the dialog number is the same before and after the move. The second sense
    // is then changed and left by 270 for the other question. The final cancel drops that change
    // without asking.
    ui_script({
        wait_for(900),
        type_into(900, 111, "book"),
        press(900, 151),
        wait_for(910),
        read_back([] { first = text_of(910, 216); }),
        type_into(910, 216, "書物"),
        press(910, 271),
        box_icon_into(&icons[0]),
        question(0),
        answer(box_answer_no),
        read_back([] {
            open_after_no = find_dialog_window(910) != 0;
            // Read after the No, so it must be the typed 書物 and not the stored 本.
            kept = text_of(910, 216);
        }),
        // Reset forgets the change, so 次 moves on without asking.
        press(910, 4),
        press(910, 271),
        [] { return find_dialog_window(910) && text_of(910, 216) != first; },
        type_into(910, 216, "書物"),
        press(910, 270),
        box_icon_into(&icons[1]),
        question(1),
        answer(box_answer_no),
        snap(910, "dialog-910-changed"),
        press(910, id_cancel),
        wait_closed(910),
        press(900, id_cancel),
    });
    show_dicedit_dialog(0, nullptr);
    ASSERT_EQ(ui_script_position(), ui_script_length()) << ui_script_failure();
    EXPECT_EQ(questions[0],
              "辞書内容が変更されています。\n登録されていませんが次を表示してよろしいですか。");
    EXPECT_EQ(questions[1],
              "辞書内容が変更されています。\n登録されていませんが前を表示してよろしいですか。");
    // Icon 1 is the warning, as for the management dictionary question; the deletion question
    // above uses 2.
    EXPECT_EQ(icons[0], 1);
    EXPECT_EQ(icons[1], 1);
    EXPECT_EQ(open_after_no, 1);
    EXPECT_EQ(kept, "書物");
}

}  // namespace
