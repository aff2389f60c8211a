/*
 * Defines the "kv.desk" logging category, the name Qt filter rules match.
 */
#include "platform/desk/log.h"

Q_LOGGING_CATEGORY(lcDesk, "kv.desk")
