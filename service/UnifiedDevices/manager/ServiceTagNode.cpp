/*
 * Defines the destructor out of line, giving the class one home.
 */
#include "ServiceTagNode.h"

TagNode::~TagNode() = default;
