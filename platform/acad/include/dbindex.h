#pragma once
// The filter manager of block references (see dbspfilt.h).
#include "dbspfilt.h"
