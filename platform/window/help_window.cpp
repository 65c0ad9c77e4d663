#include "platform/window/help_window.h"

#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include <cstdio>
#include <string>

#include "platform/window/window.h"

namespace {

struct HelpState {
    QPointer<QTextBrowser> browser;
    std::string shown;
};

HelpState help;

} // namespace

int show_help_page(const char *folder, int context)
{
    std::string page = std::string(folder ? folder : "") + "/" +
                       (context ? std::to_string(context) : std::string("index")) + ".html";
    if (window_headless() || !window_ready()) {
        std::fprintf(stderr, "[help] %s\n", page.c_str());
        return QFile::exists(QString::fromLocal8Bit(page.c_str())) ? 1 : -1;
    }
    if (!help.browser) {
        help.browser = new QTextBrowser();
        help.browser->setOpenLinks(true);
        help.browser->resize(560, 420);
    }
    QString path = QString::fromLocal8Bit(page.c_str());
    int found = QFile::exists(path);
    if (found) {
        help.browser->setSource(QUrl::fromLocalFile(path));
        help.browser->setWindowTitle(help.browser->documentTitle());
    } else {
        help.browser->setPlainText(QStringLiteral("No help page: ") + path);
        help.browser->setWindowTitle(QStringLiteral("Help"));
    }
    help.browser->show();
    help.browser->raise();
    help.shown = found ? page : "";
    return found ? 1 : -1;
}

const char *help_page_shown()
{
    return help.browser && help.browser->isVisible() ? help.shown.c_str() : "";
}

void help_window_reset()
{
    delete help.browser.data();
    help.shown.clear();
}
