// The interactive editor on the offscreen platform: the main window in the
// interactive layout with a document of given sentences.
#pragma once

#include "app/bilingual_file.h"
#include "app/editor_view.h"
#include "app/sentence_cache.h"
#include "app/sentence_edit.h"
#include "app/sentence_store.h"
#include "app/temp_store.h"
#include "app_fixture.h"
#include "core/bytes.h"

#include <string>
#include <utility>
#include <vector>

// Puts a real main window and a fresh sentence store under each test. The panes, view, selection
// and sentence count are globals shared with the program, so SetUp and TearDown both reset the
// view, and a test calls load before it touches the panes.
class EditorTest : public AppTest {
  protected:
    using Rows = std::vector<std::pair<std::string, std::string>>;

    void SetUp() override
    {
        AppTest::SetUp();
        // Remembers whether TMPDIR was set at all, since an unset variable and an empty one have
        // to be restored differently. It is changed before the shell is created, so that code
        // reading it from then on finds the test's own folder.
        const char *old = std::getenv("TMPDIR");
        old_tmpdir = old ? old : "";
        had_tmpdir = old != nullptr;
        setenv("TMPDIR", dir.c_str(), 1);
        view_reset();
        clear_selection(0);
        ASSERT_EQ(shell_create(""), 1);
        message_queue_reset();
        shell.server_mode = 0;
        move_window(shell.main, 20, 20, 900, 560);
        ui_wait(20);
    }
    void TearDown() override
    {
        AppTest::TearDown();
        fil_tmp_close();
        view_reset();
        if (had_tmpdir)
            setenv("TMPDIR", old_tmpdir.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    // A new document of the rows (source, target; an empty target: none,
    // untranslated), loaded into the view from sentence 1.
    void load(const Rows &rows)
    {
        std::vector<Piece> pieces;
        // Each row becomes a piece with one line break, no blanks and no extra flags.
        for (const auto &r : rows)
            pieces.push_back({1, 0, r.first, r.second});
        load_pieces(pieces);
    }
    // Sentences as the cutter leaves them: line breaks and blanks before,
    // status flags (flag_continues), and their translations.
    struct Piece {
        int breaks, blanks;
        std::string source, target;
        std::uint32_t flags = 0;
    };
    // Works in two steps for each piece: the source is added as a new sentence, then an update
    // request adds the status and translation. The panes are filled once, after the last piece.
    void load_pieces(const std::vector<Piece> &pieces)
    {
        ASSERT_EQ(fil_new(), 0);
        sentence_count = 0;
        for (const Piece &piece : pieces) {
            ASSERT_GE(add_cut_sentence(0, piece.breaks, piece.blanks, piece.source.c_str()), 0);
            // Counted before the request is built, because the request names the sentence by this
            // number, which starts at 1.
            ++sentence_count;
            if (piece.target.empty() && piece.flags == 0)
                continue;
            // A piece with a translation is marked translated in addition to its own flags, so
            // callers need not pass that flag.
            std::uint32_t flags =
                piece.flags | (piece.target.empty() ? 0u : (std::uint32_t)flag_translated);
            // Each item starts with its own length in two big-endian bytes and a tag byte. The
            // status item is 9 bytes long: 3 for that head, 4 for the flags, and one each for
            // breaks and blanks.
            std::vector<unsigned char> items(9);
            put_be16(9, items.data());
            items[2] = tag_status;
            put_be32(flags, items.data() + 3);
            items[7] = (unsigned char)piece.breaks;
            items[8] = (unsigned char)piece.blanks;
            if (!piece.target.empty()) {
                items.resize(9 + 3 + piece.target.size() + 1);
                // The length counts the three head bytes, the text and a closing zero, which
                // resize has already supplied. For "ペン。", 9 bytes in UTF-8, the length is 13 and
                // both items together take 22 bytes.
                put_be16((int)piece.target.size() + 4, items.data() + 9);
                items[11] = tag_yakubun;
                std::copy(piece.target.begin(), piece.target.end(), items.begin() + 12);
            }
            const unsigned char tags[] = {tag_status, tag_yakubun};
            StoreRequest req = {1,
                                store_update,
                                sentence_count,
                                (int32_t)items.size(),
                                piece.target.empty() ? 1 : 2,
                                tags,
                                items.data()};
            ASSERT_GE(fil_request(req), 0);
        }
        set_sent_scroll_range();
        ASSERT_EQ(set_edittext(1), 1);
        // Cleared last, so that a test which later finds these set knows its own edit did it.
        doc_modified = undo_valid = 0;
    }
    static std::string text(WindowHandle w)
    {
        static char buf[pane_text_capacity + 8];
        get_window_text(w, buf, sizeof buf);
        return buf;
    }
    static std::string stored_source(int n)
    {
        set_current();
        // A missing text comes back as an empty string, so a test cannot tell "none" from "empty"
        // through this helper.
        const char *t = get_sent_stext(n);
        return t ? t : "";
    }
    static std::string stored_target(int n)
    {
        set_current();
        const char *t = get_sent_ttext(n);
        return t ? t : "";
    }
    static int line(WindowHandle pane, int offset)
    {
        return (int)send_message(pane, em_line_from_char, offset, 0);
    }
    // Every loaded row starts on the same line in both panes and its block
    // has the length its entry says.
    static void expect_aligned()
    {
        for (int i = 0; i < view.view_rows; ++i) {
            const ViewEntry &e = view.rows[i];
            SCOPED_TRACE("row " + std::to_string(i));
            EXPECT_EQ(line(shell.source_pane, e.soff), line(shell.target_pane, e.toff));
            // Fill lines pad only the shorter side of a row, so at least one of the two counts is
            // zero.
            EXPECT_TRUE(e.sfill == 0 || e.tfill == 0);
            if (i + 1 < view.view_rows) {
                // The next block starts after the text, the fixed separator and the fill breaks. A
                // source of 9 bytes without fill puts the next one 9 + block_extra further on.
                EXPECT_EQ(view.rows[i + 1].soff,
                          e.soff + e.slen + block_extra + pane_break_len * e.sfill);
                EXPECT_EQ(view.rows[i + 1].toff,
                          e.toff + e.tlen + block_extra + pane_break_len * e.tfill);
            }
        }
        // Covers the last row, whose length has no following row to be checked against.
        EXPECT_EQ(send_message(shell.source_pane, em_get_line_count, 0, 0),
                  send_message(shell.target_pane, em_get_line_count, 0, 0));
    }
    static void caret(WindowHandle pane, int offset)
    {
        send_message(pane, em_set_sel, offset, offset);
    }
    std::string old_tmpdir;
    bool had_tmpdir = false;
};
