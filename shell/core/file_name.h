#pragma once

#include <QString>

// A device id comes from the backend and may hold anything; it stays the id everywhere, but the
// viewer's log name built from it ("cast-<id>.log") takes this part instead. A safe id is
// returned unchanged. Otherwise path separators, control characters, leading dots and runs of
// dots become '_', an over-long id is cut, and a short hash of the original id is appended so two
// different unsafe ids do not end up with one file name. Never empty.
QString safeFileNamePart(const QString& id);
