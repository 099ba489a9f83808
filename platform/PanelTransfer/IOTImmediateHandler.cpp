/*
 * Gives the handler interface its one out-of-line definition, the virtual destructor.
 */
#include "IOTImmediateHandler.h"

IOTImmediateHandler::~IOTImmediateHandler() = default;
