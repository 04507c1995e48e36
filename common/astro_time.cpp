#include "astro_time.h"
