// A message the user reads and dismisses, shown without a nested event loop:
// the caller goes on at once, and nothing that runs meanwhile (a hand-over, a
// remote command, the orderly close) waits for the click.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

QMessageBox* ShowNoticeBox(QWidget* parent, const QString& title, const QString& text,
                           QMessageBox::Icon icon = QMessageBox::Warning);
