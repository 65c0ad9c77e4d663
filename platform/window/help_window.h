// The help window: our own HTML pages, one per help context, in a folder
// ("<context>.html", the contents "index.html").  One window, reused.
#pragma once

// Shows the page of a help context (0: the contents) from the folder; 1, or
// -1 when the page is missing (the window then says so).  In headless mode
// the request is logged and nothing is shown.
int show_help_page(const char *folder, int context);
// The page the help window shows now, "" when it is closed (tests).
const char *help_page_shown();
void help_window_reset();
