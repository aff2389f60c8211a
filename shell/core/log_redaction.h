#pragma once
// Session tokens ride in the query of attachment URLs; a log line must never carry one.

#include <QString>

// text with the value of every "token=" query item replaced by "***".
QString redactTokens(const QString& text);
