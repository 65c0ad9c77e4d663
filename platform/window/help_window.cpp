/*
 * Shows HTML help pages in one reusable text browser and lets a person find them by keyword.
 * show_help_page turns a context number into a file path and loads it. show_help_search reads a
 * folder's pages into memory, and list_matches filters them into the title list whenever the
 * keyword changes. A chosen title goes through show_listed back to show_help_page, with the folder
 * of the last search. The shared help state holds its widgets by guarded pointers, so a deleted
 * window reads as null and is built again on the next request.
 */
#include "platform/window/help_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/text_convert.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"

namespace {

struct HelpPage {
    QString file, title, text;  // text: the page without its markup
};

// keyword and titles are children of search, so deleting search clears all three pointers. pages
// and folder belong to the last search.
struct HelpState {
    QPointer<QTextBrowser> browser;
    std::string shown;
    QPointer<QWidget> search;
    QPointer<QLineEdit> keyword;
    QPointer<QListWidget> titles;
    std::vector<HelpPage> pages;
    std::string folder;
};

HelpState help;

}  // namespace

int show_help_page(const char *folder, int context)
{
    // Folder "help" gives "help/12.html" for context 12 and "help/index.html" for context 0.
    std::string page = std::string(folder ? folder : "") + "/" +
                       (context ? std::to_string(context) : std::string("index")) + ".html";
    if (window_headless() || !window_ready()) {
        std::fprintf(stderr, "[help] %s\n", page.c_str());
        // Without a window the result still tells whether the page file exists.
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
    // A missing page leaves shown empty, so help_page_shown returns "" although the window is open
    // with its notice.
    help.shown = found ? page : "";
    return found ? 1 : -1;
}

namespace {

void list_matches()
{
    if (!help.titles)
        return;
    QString key = help.keyword->text().trimmed();
    help.titles->clear();
    // Pages whose title holds the keyword first, then those whose text does.
    for (int in_title = 1; in_title >= 0; --in_title)
        for (const HelpPage &p : help.pages) {
            bool title = key.isEmpty() || p.title.contains(key, Qt::CaseInsensitive);
            // The first pass takes title matches, the second only pages whose text matches and
            // whose title does not, so a page is listed once. An empty keyword counts as a title
            // match, so the first pass lists every page and the second adds none.
            if (in_title ? !title : title || !p.text.contains(key, Qt::CaseInsensitive))
                continue;
            auto *item = new QListWidgetItem(p.title, help.titles);
            item->setData(Qt::UserRole, p.file);
        }
    if (help.titles->count())
        help.titles->setCurrentRow(0);
}

void show_listed(QListWidgetItem *item)
{
    if (!item)
        return;
    // Reverses the naming of show_help_page: "12.html" gives context 12, "index.html" gives 0.
    QString base = QFileInfo(item->data(Qt::UserRole).toString()).completeBaseName();
    show_help_page(help.folder.c_str(), base == QStringLiteral("index") ? 0 : base.toInt());
}

// Enter in the keyword edit shows the page chosen in the list.
class KeywordEdit : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;
    void keyPressEvent(QKeyEvent *e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && help.titles) {
            show_listed(help.titles->currentItem());
            return;
        }
        if ((e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) && help.titles) {
            // Focus stays in the edit while the list row moves. At either end the new row is out
            // of range and the selection stays.
            int row = help.titles->currentRow() + (e->key() == Qt::Key_Down ? 1 : -1);
            if (row >= 0 && row < help.titles->count())
                help.titles->setCurrentRow(row);
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
};

}  // namespace

int show_help_search(const char *folder)
{
    help.folder = folder ? folder : "";
    QDir dir(QString::fromLocal8Bit(help.folder.c_str()));
    help.pages.clear();
    for (const QFileInfo &f :
         dir.entryInfoList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
        QFile file(f.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Parsing the HTML gives the title and the plain text, so a keyword does not match tags.
        QTextDocument doc;
        doc.setHtml(QString::fromUtf8(file.readAll()));
        QString title = doc.metaInformation(QTextDocument::DocumentTitle);
        help.pages.push_back(
            {f.filePath(), title.isEmpty() ? f.completeBaseName() : title, doc.toPlainText()});
    }
    if (window_headless() || !window_ready()) {
        std::fprintf(stderr, "[help] keyword search in %s\n", help.folder.c_str());
        return help.pages.empty() ? -1 : 1;
    }
    // With nothing to search, the contents page is requested instead and its result returned.
    if (help.pages.empty())
        return show_help_page(folder, 0);
    if (!help.search) {
        help.search = new QWidget();
        help.search->setWindowTitle(QStringLiteral("キーワードで検索"));
        auto *layout = new QVBoxLayout(help.search);
        layout->addWidget(new QLabel(QStringLiteral("キーワード(&K):"), help.search));
        help.keyword = new KeywordEdit(help.search);
        layout->addWidget(help.keyword);
        help.titles = new QListWidget(help.search);
        layout->addWidget(help.titles, 1);
        QObject::connect(help.keyword, &QLineEdit::textChanged,
                         [](const QString &) { list_matches(); });
        QObject::connect(help.titles, &QListWidget::itemActivated, show_listed);
        help.search->resize(360, 320);
    }
    // clear() sends textChanged only if there was text, so list_matches is called directly to show
    // the newly read pages.
    help.keyword->clear();
    list_matches();
    help.search->show();
    help.search->raise();
    help.search->activateWindow();
    help.keyword->setFocus();
    return 1;
}

namespace {

void key_into(QWidget *w, int key, const QString &text)
{
    // sendEvent handles the event before it returns and does not take ownership, so both events
    // can live on the stack.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

}  // namespace

int help_search_type(const char *keyword)
{
    if (!help.search || !help.search->isVisible())
        return -1;
    // Each character is inserted at the cursor, so it adds to text already there, and textChanged
    // refilters the list each time.
    for (QChar c : widget_text(keyword ? keyword : "", 0))
        key_into(help.keyword, Qt::Key_unknown, QString(c));
    return 1;
}

std::string help_search_titles()
{
    QString out;
    for (int i = 0; help.titles && i < help.titles->count(); ++i)
        out += (i ? QStringLiteral("|") : QString()) + help.titles->item(i)->text();
    std::string bytes;
    utf8_to_sjis(out.toStdString(), bytes);
    return bytes;
}

int help_search_choose(int row)
{
    if (!help.search || !help.titles || row < 0 || row >= help.titles->count())
        return -1;
    help.titles->setCurrentRow(row);
    // Goes through KeywordEdit's Enter handling, as a person's key would. The 1 returned means the
    // row existed, not that its page was found.
    key_into(help.keyword, Qt::Key_Return, QStringLiteral("\r"));
    return 1;
}

const char *help_page_shown()
{
    // The pointer leads into help.shown, so it holds only until the next show_help_page or
    // help_window_reset.
    return help.browser && help.browser->isVisible() ? help.shown.c_str() : "";
}

void help_window_reset()
{
    delete help.search.data();
    help.pages.clear();
    delete help.browser.data();
    help.shown.clear();
}
