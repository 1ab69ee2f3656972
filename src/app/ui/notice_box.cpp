/*
 * Shows a non-modal message box with one Ok button and returns at once; the box deletes itself
 * when closed, so the returned pointer is only valid until then.
 */
#include "app/ui/notice_box.h"

QMessageBox* ShowNoticeBox(QWidget* parent, const QString& title, const QString& text,
                           QMessageBox::Icon icon) {
    auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("NoticeBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    return box;
}
