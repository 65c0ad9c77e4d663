/*
 * Asks the user for a file to open or save, with the request and the answer both held in the
 * caller's OpenFileName. run_file_dialog turns its Shift-JIS texts into Qt settings, runs a
 * FileDialog and writes the chosen path and file type back once the user accepts. While saving,
 * FileDialog puts its own questions before it lets the dialog close. running_dialog points to the
 * dialog being run, so that file_dialog_list_selection can report the file type during the run,
 * for example to a hook.
 */
#include "platform/window/file_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/message_box.h"
#include "platform/text_convert.h"
#include "platform/window/window_internal.h"

namespace {

// "Desc(*.DT)\0*.DT\0..." -> Qt filters "Desc(*.DT) (*.DT *.dt)".
QStringList qt_filters(const char *filter)
{
    QStringList out;
    // The list ends at an empty string; a description with no pattern after it ends the list too.
    for (const char *p = filter; p && *p;) {
        const char *desc = p;
        p += std::strlen(p) + 1;
        if (!*p)
            break;
        QString pattern = widget_text(p, 0);
        p += std::strlen(p) + 1;
        QStringList pats;
        for (const QString &one : pattern.split(';', Qt::SkipEmptyParts)) {
            pats << one;
            // Adds the lower-case twin unless the pattern is lower-case already: "*.EJ;*.x"
            // becomes "(*.EJ *.ej *.x)".
            if (one.toLower() != one)
                pats << one.toLower();
        }
        out << widget_text(desc, 0) + QStringLiteral(" (") + pats.join(' ') + ')';
    }
    return out;
}

// The extension of a filter's first pattern ("*.EJ;*.X" -> "ej"), "" when none.
QString filter_extension(const QString &filter)
{
    // The last parenthesis is taken because the description may hold one itself. From "Desc(*.DT)
    // (*.DT *.dt)" this leaves "*.DT *.dt)", whose first word gives "dt"; a lone pattern still has
    // its ")" to remove.
    int open = filter.lastIndexOf('(');
    QString first = filter.mid(open + 1).section(' ', 0, 0).remove(')');
    if (!first.startsWith(QStringLiteral("*.")))
        return QString();
    QString ext = first.mid(2);
    return ext.contains('*') || ext.contains('?') ? QString() : ext.toLower();
}

// A box about a chosen path.  This file's literals are UTF-8; boxes take
// Shift-JIS.
int path_box(const char *caption, const QString &path, const char *utf8_text, int kind)
{
    std::string text;
    utf8_to_sjis((path + QStringLiteral("\n") + QString::fromUtf8(utf8_text)).toStdString(), text);
    return message_box(caption ? caption : "", text.c_str(), kind);
}

// The file dialog; saving, it checks the chosen file before it accepts it.
class FileDialog : public QFileDialog {
  public:
    FileDialog(QWidget *parent, const QString &caption, const OpenFileName *ofn, int save)
        : QFileDialog(parent, caption), ofn(ofn), save(save)
    {
        // Keeps the suffix added to a bare name in step with the type the user picks;
        // run_file_dialog sets the first one for saving.
        connect(this, &QFileDialog::filterSelected, this,
                [this](const QString &f) { setDefaultSuffix(filter_extension(f)); });
    }
    void accept() override
    {
        // The hook hears id_ok before the checks below, so it may be called again when a file is
        // refused and the user chooses another. A folder is not reported to it.
        if (ofn->hook) {
            const QStringList chosen = selectedFiles();
            if (!chosen.isEmpty() && !QFileInfo(chosen.first()).isDir())
                ofn->hook(0, wm_command, id_ok, 0);
        }
        const QStringList files = selectedFiles();
        // Returning without the base call keeps the dialog open for another choice.
        if (save && !files.isEmpty() && !acceptable(files.first()))
            return;
        QFileDialog::accept();
    }

  private:
    // 1 lets the dialog go on, 0 keeps it open. The refusals come before the questions, so the
    // user is not asked to overwrite a file that is then turned down as read-only.
    int acceptable(const QString &path)
    {
        QFileInfo info(path);
        if (info.isDir())
            return 1;  // the dialog goes into it
        int flags = ofn->flags;
        const char *caption = ofn->title;
        if ((flags & ofn_path_must_exist) && !info.absoluteDir().exists()) {
            path_box(caption, path, "パスが存在しません。\nパス名を確認してください。", box_ok);
            return 0;
        }
        // Read-only: no write permission for anyone (the owner may be root).
        int readonly =
            !info.isWritable() ||
            !(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
        // A file that does not exist counts as not writable in Qt, so existence is tested as well;
        // otherwise new names would be refused.
        if (info.exists() && (flags & ofn_no_readonly_return) && readonly) {
            path_box(caption, path,
                     "このファイルは読み取り専用です。\n別の名前で保存してください。", box_ok);
            return 0;
        }
        if (info.exists() && (flags & ofn_overwrite_prompt))
            return path_box(caption, path, "このファイルは既に存在します。\n上書きしますか？",
                            box_yes_no) == box_answer_yes;
        if (!info.exists() && (flags & ofn_create_prompt))
            return path_box(caption, path, "このファイルは存在しません。\n作成しますか？",
                            box_yes_no) == box_answer_yes;
        return 1;
    }
    // Borrowed from the caller, and must outlive the dialog.
    const OpenFileName *ofn;
    int save;
};

// The innermost dialog being run, or null. It points to a local of run_file_dialog, which puts the
// outer one back after exec.
QFileDialog *running_dialog;

// The row of the file-type list.  Qt 6.4 gives the selected name filter
// without its details when they are hidden, so the list is asked.
int type_row(QFileDialog *d, const QStringList &filters)
{
    if (auto *types = d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
        return types->currentIndex();
    return (int)filters.indexOf(d->selectedNameFilter());
}

// 1 when a file was accepted and stored, otherwise 0 with ofn->file and filter_index not written
// here.
int run_file_dialog(OpenFileName *ofn, int save)
{
    if (!ofn || !ofn->file || ofn->file_capacity <= 0)
        return 0;
    if (window_headless() || !window_ready()) {
        std::fprintf(stderr, "[file dialog] %s: cancelled, no one to answer it\n",
                     sjis_to_utf8_lossy(ofn->title ? ofn->title : "").c_str());
        return 0;
    }
    WindowRecord *owner = window_record(ofn->owner);
    FileDialog d(owner ? owner->widget->window() : nullptr, widget_text(ofn->title, 0), ofn, save);
    // A native dialog has no Qt child widgets, and the help button and type_row look for such
    // children.
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setOption(QFileDialog::HideNameFilterDetails);
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The overwrite question is asked with the others, for saving only.
    d.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters = qt_filters(ofn->filter);
    if (!filters.isEmpty()) {
        d.setNameFilters(filters);
        // filter_index counts from 1; 0 or a value past the list leaves Qt's own choice.
        if (ofn->filter_index > 0 && ofn->filter_index <= filters.size())
            d.selectNameFilter(filters[ofn->filter_index - 1]);
        if (save)
            d.setDefaultSuffix(filter_extension(d.selectedNameFilter()));
    }
    if (ofn->initial_dir && *ofn->initial_dir)
        d.setDirectory(widget_text(ofn->initial_dir, 0));
    // Comes after setDirectory, so that a name with a full path can still lead to its own folder.
    if (ofn->file[0])
        d.selectFile(widget_text(ofn->file, 0));
    if ((ofn->flags & ofn_show_help) && ofn->hook) {
        if (auto *box = d.findChild<QDialogButtonBox *>()) {
            QPushButton *help = box->addButton(QDialogButtonBox::Help);
            WindowProc hook = ofn->hook;
            QObject::connect(help, &QPushButton::clicked,
                             [hook]() { hook(0, wm_command, file_dialog_help_id, 0); });
        }
    }
    d.setWindowModality(Qt::ApplicationModal);
    QFileDialog *outer = running_dialog;
    running_dialog = &d;
    int accepted = d.exec() == QDialog::Accepted;
    running_dialog = outer;
    if (!accepted || d.selectedFiles().isEmpty())
        return 0;
    std::string bytes;
    // The size must stay below the capacity to leave room for the NUL: a path of 259 bytes needs
    // 260. One that does not fit or convert counts as no choice, not as a cut path.
    if (utf8_to_sjis(d.selectedFiles().first().toStdString(), bytes) < 0 ||
        (int)bytes.size() >= ofn->file_capacity)
        return 0;
    std::memcpy(ofn->file, bytes.c_str(), bytes.size() + 1);
    // Back to counting from 1; a row of -1, for none, becomes 0.
    ofn->filter_index = type_row(&d, filters) + 1;
    return 1;
}

}  // namespace

// The row counts from 0, unlike filter_index. -1 when no dialog is running or id is not the type
// list.
int file_dialog_list_selection(int id)
{
    if (!running_dialog || id != file_dialog_type_list)
        return -1;
    return type_row(running_dialog, running_dialog->nameFilters());
}

int get_open_file_name(OpenFileName *ofn) { return run_file_dialog(ofn, 0); }

int get_save_file_name(OpenFileName *ofn) { return run_file_dialog(ofn, 1); }
