// The help window: our own HTML pages, one per help context, in a folder
// ("<context>.html", the contents "index.html").  One window, reused.
#pragma once

#include <string>

// Shows the page of a help context (0: the contents) from the folder; 1, or
// -1 when the page is missing (the window then says so).  In headless mode
// the request is logged and nothing is shown.
int show_help_page(const char *folder, int context);
// The keyword search of the help pages: a window with a keyword edit and
// the titles of the pages whose title or text holds the keyword (every page
// while it is empty); a double-click or Enter on a title shows that page.
// 1, or -1 when the folder holds no page.  Headless: logged only.
int show_help_search(const char *folder);
// The open search window's keyword edit and title list (tests): typing a
// keyword and choosing a title by its row; the listed titles as
// "title|title|..." (Shift-JIS).
int help_search_type(const char *keyword);
std::string help_search_titles();
int help_search_choose(int row);
// The page the help window shows now, "" when it is closed (tests).
const char *help_page_shown();
void help_window_reset();
