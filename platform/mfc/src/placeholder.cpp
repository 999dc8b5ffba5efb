#include "mfc_export.h"
