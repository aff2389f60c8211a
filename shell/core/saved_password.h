#pragma once
// The remembered password as stored under login/password: Base64 of a protected blob.

#include <QString>

// Protected, Base64 form; empty when protection is not possible here (then nothing should be stored).
QString protectSavedPassword(const QString& password);

// The password from a stored value. Not Base64: empty. A blob of our format that cannot be opened here
// (another user's, a lost key): empty. Anything else decoded is the clear text of earlier installations.
QString readSavedPassword(const QString& stored);
