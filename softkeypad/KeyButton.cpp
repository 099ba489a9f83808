#include "KeyButton.h"
