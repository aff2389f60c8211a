#pragma once
// Finds the text items of QML source (Text, Label, TextEdit, TextArea) that leave their textFormat
// to the default, which for Text and Label draws any text that looks like markup as rich text.

#include <QString>
#include <QStringList>

// "File.qml:12 Text" for each such item, in source order; items in comments and strings are not code.
QStringList textItemsWithoutFormat(const QString& fileName, const QString& text);
