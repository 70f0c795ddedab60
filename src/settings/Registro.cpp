#include "settings/Registro.h"
