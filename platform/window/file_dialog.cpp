#include "platform/window/file_dialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/text_convert.h"
#include "platform/window/window_internal.h"

namespace {

// "Desc(*.DT)\0*.DT\0..." -> Qt filters "Desc(*.DT) (*.DT *.dt)".
QStringList qt_filters(const char *filter)
{
    QStringList out;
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
            if (one.toLower() != one)
                pats << one.toLower();
        }
        out << widget_text(desc, 0) + QStringLiteral(" (") + pats.join(' ') + ')';
    }
    return out;
}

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
    QFileDialog d(owner ? owner->widget->window() : nullptr, widget_text(ofn->title, 0));
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setOption(QFileDialog::HideNameFilterDetails);
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save && !(ofn->flags & ofn_overwrite_prompt))
        d.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters = qt_filters(ofn->filter);
    if (!filters.isEmpty()) {
        d.setNameFilters(filters);
        if (ofn->filter_index > 0 && ofn->filter_index <= filters.size())
            d.selectNameFilter(filters[ofn->filter_index - 1]);
    }
    if (ofn->initial_dir && *ofn->initial_dir)
        d.setDirectory(widget_text(ofn->initial_dir, 0));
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
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return 0;
    std::string bytes;
    if (utf8_to_sjis(d.selectedFiles().first().toStdString(), bytes) < 0 ||
        (int)bytes.size() >= ofn->file_capacity)
        return 0;
    std::memcpy(ofn->file, bytes.c_str(), bytes.size() + 1);
    ofn->filter_index = filters.indexOf(d.selectedNameFilter()) + 1;
    return 1;
}

} // namespace

int get_open_file_name(OpenFileName *ofn)
{
    return run_file_dialog(ofn, 0);
}

int get_save_file_name(OpenFileName *ofn)
{
    return run_file_dialog(ofn, 1);
}
