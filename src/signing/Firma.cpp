#include "signing/Firma.h"
