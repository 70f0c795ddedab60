#include "banking/Banking.h"
