/*
 * Opens Qt's file dialog without a parent window or a starting folder.
 */
#include "app/file_chooser.h"

#include <QFileDialog>

QString chooseOpenFile(const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileName(nullptr, caption, QString(), filter);
}
