#include "settings/Concellos.h"
