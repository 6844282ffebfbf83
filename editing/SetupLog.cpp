/*
 * Defines the log category shared by the setup screens and access codes.
 */
#include "editing/SetupLog.h"

Q_LOGGING_CATEGORY(lcSetup, "qv09.setup")
